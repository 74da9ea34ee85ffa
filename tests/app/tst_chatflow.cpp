// The order chat of the main window against the stand-in services,
// offscreen: what a send does to the draft it sends, a chat that closes while
// a message is on its way, new messages that arrive with the window in the
// background and in front, counts that fall as the customer reads, and a
// send that outlives its account.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "support/UnnamedControls.h"
#include "ui/account/AccountStore.h"
#include "ui/chat/ConversationPanel.h"
#include "ui/chat/ConversationStore.h"
#include "ui/chat/MessageListModel.h"
#include "ui/composer/ChatComposer.h"
#include "ui/composer/DraftStore.h"
#include "ui/composer/SendLock.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderStore.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Drives the order chat with real key presses and checks the outcome on both sides: in the
// client's stores and panel, and in what the services recorded. A test typically opens a
// conversation, types into its composer and sends with Ctrl+Enter, often after planting a fault
// through /dev/faults that fixes the answer and its delay. Other /dev calls post staff messages,
// close a chat or list the read marks. Requests and live events finish later, so their effects are
// awaited with the QTRY macros, while a plain QCOMPARE or QVERIFY states what must already hold at
// that moment.
const QString order = QStringLiteral("so_20418");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Drafts are filed under this key together with the account key, so the tests have to build it the
// way the store does.
QString conversationOf(const QString &channel) {
    return ConversationStore::conversationKeyOf(order, channel);
}

} // namespace

class ChatFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    // Runs before each test and each data row. Signing in "in front" matters here because messages
    // are marked read only while the window is active.
    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        m_app.signInInFront();
    }

    // Qt Test calls this after a failed test as well, so the fixture is stopped before the next
    // init() starts it again.
    void cleanup() { m_app.stop(); }

    void textTypedDuringASendStaysOnce() {
        ConversationPanel &chat = open(QStringLiteral("team"));
        // The 600 ms hold the send open long enough for the second key press and the extra typing
        // below. The fault covers one send only, so a second one would reach the real conversation
        // and be found at the end.
        delaySend(201, 600);
        type(chat, QStringLiteral("first"));
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(store().sending());
        // A second Ctrl+Enter during the send does nothing.
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        type(chat, QStringLiteral(" more"));
        QTRY_VERIFY(!store().sending());
        // The send took "first", but the draft has changed since, so its success must not empty
        // the draft. The whole text stays, neither cut down to " more" nor doubled.
        QCOMPARE(draft(QStringLiteral("team")), QStringLiteral("first more"));
        QCOMPARE(chat.composer().value(), QStringLiteral("first more"));
        QVERIFY(!store().shownSendFailed());
        // Nothing else went out: the conversation holds no message of the
        // customer's with either text.
        QVERIFY(!hasClientMessage(QStringLiteral("first")));
    }

    void aSwitchMidSendKeepsTheOtherDraft() {
        ConversationPanel *chat = &open(QStringLiteral("support"));
        type(*chat, QStringLiteral("xyz"));
        chat = &open(QStringLiteral("team"));
        type(*chat, QStringLiteral("abc"));
        // Both texts are three key presses long, so the two drafts end at the same revision. A
        // cleanup after the send that compared revisions alone, without the conversation, would
        // then hit the wrong draft.
        const qint64 revision =
            m_app.ui().drafts().read(store().accountKey(), conversationOf("team")).revision;
        QCOMPARE(m_app.ui().drafts().read(store().accountKey(), conversationOf("support")).revision,
                 revision);

        delaySend(201, 600);
        QTest::keyClick(chat->composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(store().sending());
        // Called directly instead of through open(), which would also wait for an enabled
        // composer; the switch has to happen while the send is still running.
        m_app.ui().openConversation(order, QStringLiteral("support"));
        QTRY_VERIFY(!store().sending());
        // The team draft went out; the support draft, at the same revision,
        // is still there.
        QCOMPARE(draft(QStringLiteral("team")), QString());
        QCOMPARE(draft(QStringLiteral("support")), QStringLiteral("xyz"));
        // The stored draft and the text on screen are checked separately, since either could be
        // emptied without the other.
        QCOMPARE(panel()->composer().value(), QStringLiteral("xyz"));
    }

    void aChatThatClosedMeanwhileShowsWhyAndKeepsTheDraft() {
        ConversationPanel &chat = open(QStringLiteral("team"));
        type(chat, QStringLiteral("still there?"));
        QVERIFY(!chat.composer().inputDisabled());
        // Opening it read it through.
        QTRY_COMPARE(store().unreadForOrder(order, QStringLiteral("team")), 0);
        // Taken only after the unread count has reached 0, so the mark made by opening the chat is
        // already in this number and any later one stands out.
        const qsizetype reads = readMarks().size();
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/orders/chat"),
                           json({{"id", order},
                                 {"teamChatWritable", false},
                                 {"teamChatReadOnlyReason", "TEAM_CHAT_NO_ACTIVE_TEAM"}}))
                     .status,
                 200);
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(store().shownSendFailed());
        QVERIFY(!store().sending());
        QCOMPARE(chat.composer().errorText(), QStringLiteral("Send failed. Your draft is kept. Try again."));
        QVERIFY(chat.policyNote()->isVisible());
        // The reason code set above, TEAM_CHAT_NO_ACTIVE_TEAM, reaches the customer as this
        // sentence.
        QCOMPARE(chat.policyNote()->text(),
                 QStringLiteral("Team chat opens after your service team is assigned."));
        QVERIFY(chat.composer().inputDisabled());
        // The input is disabled by now, yet the unsent text must still be in the draft store.
        QCOMPARE(draft(QStringLiteral("team")), QStringLiteral("still there?"));
        // The reload after the refusal marked nothing read.
        QCOMPARE(readMarks().size(), reads);
    }

    void newMessagesAreReadOnlyWhileTheWindowIsLookedAt() {
        open(QStringLiteral("team"));
        QTRY_VERIFY(!store().messages().isEmpty());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        // The message may be posted only once the client knows it is in the background; posted
        // earlier, it could still count as read.
        QTRY_VERIFY(!m_app.shell().windowActivity().active());
        const qsizetype reads = readMarks().size();

        const QString away = post(QStringLiteral("are you there?"));
        // The counts and the conversation follow the event; it is not read.
        QTRY_COMPARE(store().unreadForOrder(order, QStringLiteral("team")), 1);
        QTRY_COMPARE(store().messages().last().message, QStringLiteral("are you there?"));
        QTRY_COMPARE(panel()->model().messages().last().message, QStringLiteral("are you there?"));
        // A check that nothing happens needs some time to pass: a read mark sent by mistake would
        // arrive within this wait and change the number compared next.
        QTest::qWait(200);
        QCOMPARE(readMarks().size(), reads);
        QCOMPARE(store().unreadForOrder(order, QStringLiteral("team")), 1);

        // Back at the window: read through the message that came meanwhile.
        QApplication::setActiveWindow(&m_app.ui());
        QTRY_VERIFY(readMarks().size() > reads);
        // The mark has to name the message that came while the window was in the background, not
        // just the last one seen before it.
        QCOMPARE(readMarks().last().toObject().value("throughMessageId").toVariant().toString(), away);
        QTRY_COMPARE(store().unreadForOrder(order, QStringLiteral("team")), 0);

        // In front: a reply shows at once and is read through.
        const QString live = post(QStringLiteral("on my way"));
        // Waits for the id instead of a higher count, because the mark for the earlier message is
        // already in the list.
        QTRY_COMPARE(readMarks().last().toObject().value("throughMessageId").toVariant().toString(), live);
        QTRY_COMPARE(panel()->model().messages().last().message, QStringLiteral("on my way"));
        QCOMPARE(store().unreadForOrder(order, QStringLiteral("team")), 0);
    }

    void countsFallAsTheCustomerReads() {
        QTRY_VERIFY(store().unread().totalUnread > 0);
        // A copy, because the store's own summary changes as soon as the conversation is read.
        const UnreadSummary before = store().unread();
        QVERIFY(!before.items.isEmpty());
        const UnreadSummary::Item unread = before.items.first();
        m_app.shell().switchView(ShellView::Messages);
        m_app.ui().openConversation(unread.serviceOrderId, unread.channel);
        QTRY_COMPARE(store().unreadForOrder(unread.serviceOrderId, unread.channel), 0);
        // The total falls by exactly the count of the conversation opened: with 5 unread in all
        // and 2 of them here, 3 must remain. It is compared without waiting, so the total and the
        // single count have to change together.
        QCOMPARE(store().unread().totalUnread, before.totalUnread - unread.unreadCount);
    }

    void aFailedCountAtSignInSaysSomeDetailsAreMissing() {
        // init() has signed in already. Signing out first lets the fault be planted before the
        // next sign-in asks for the conversations, so that this request is the one that fails.
        m_app.shell().signIn().signOut();
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        QCOMPARE(
            m_app.services()
                .send("POST", QStringLiteral("/dev/faults"),
                      json({{"method", "GET"}, {"path", "/api/v1/messages/conversations"}, {"status", 503}}))
                .status,
            200);
        m_app.signIn();
        QTRY_COMPARE(m_app.ui().account().message().kind, AccountMessage::Kind::ServiceDetailsFailed);
    }

    void aSendThatOutlivesItsAccountChangesNothing_data() {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<int>("status");
        // A refusal would mark the draft failed and reload the conversation.
        QTest::newRow("signed out, refused") << true << 409;
        // A success would empty the draft the expired session left on disk.
        QTest::newRow("session expired, sent") << false << 201;
    }

    void aSendThatOutlivesItsAccountChangesNothing() {
        QFETCH(bool, signOut);
        QFETCH(int, status);
        ConversationPanel &chat = open(QStringLiteral("team"));
        type(chat, QStringLiteral("bye"));
        // Worked out while still signed in: the key depends on the account key, which is empty
        // after the sign-out, and it is needed below to ask about the old draft.
        const QString storageKey = *DraftStore::storageKey(store().accountKey(), conversationOf("team"));
        // Two answers, though only one send is made here: a used-up fault leaves the list, and its
        // served count could then no longer be read as 1. The second answer is spent on purpose
        // further down.
        delaySend(status, 800, 2);
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(store().sending());
        if (signOut) {
            m_app.shell().signIn().signOut();
        } else {
            // A call found the session gone.
            m_app.ui().api().raiseAuthRequired();
        }
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        // Checked at once, while the delayed answer is still out: the reset itself has to end the
        // send and free the lock, not the answer.
        QVERIFY(!store().sending());
        QVERIFY(!m_app.ui().sendLock().busy());
        // The answer comes after the reset and is dropped.
        QTRY_COMPARE(faultServed(), 1);
        // Longer than the 800 ms delay, so the late answer has arrived before the checks below,
        // whether the service counts it as served before or after the delay.
        QTest::qWait(1100);
        QVERIFY(!store().sendFailed(storageKey));
        QVERIFY(!store().sending());
        QVERIFY(store().messages().isEmpty());

        // Signed in again (once the fault's second answer is spent), the
        // draft is what the session left, and the first send goes through.
        m_app.services().send("POST", QStringLiteral("/api/v1/orders/") + order + QStringLiteral("/messages"),
                              "{}");
        // The fault is off the list now, so the send after the next sign-in gets a real answer.
        QCOMPARE(faultServed(), 0);
        m_app.signIn();
        QTRY_VERIFY(!store().accountKey().isEmpty());
        ConversationPanel &again = open(QStringLiteral("team"));
        // A sign-out takes the draft with it, while an expired session leaves "bye" for the next
        // sign-in.
        QCOMPARE(again.composer().value(), signOut ? QString() : QStringLiteral("bye"));
        // type() appends at the end, which gives "bye again" after an expired session and " again"
        // after a sign-out. The latter is expected as "again" below, since the message goes out
        // without its leading space.
        type(again, QStringLiteral(" again"));
        QTest::keyClick(again.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(
            hasClientMessage(signOut ? QStringLiteral(" again").trimmed() : QStringLiteral("bye again")));
        QTRY_COMPARE(draft(QStringLiteral("team")), QString());
    }

    void aSwitchShowsNothingOfTheConversationLeft() {
        open(QStringLiteral("team"));
        QTRY_VERIFY(!store().messages().isEmpty());
        QTRY_VERIFY(panel()->model().rowCount() > 0);
        // The support conversation takes its time to load.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/faults"),
                           json({{"method", "GET"},
                                 {"path", "/api/v1/orders/" + order + "/messages"},
                                 {"status", 503},
                                 {"delayMs", 400}}))
                     .status,
                 200);
        m_app.ui().openConversation(order, QStringLiteral("support"));
        // Nothing is awaited here: the old messages, the policy and the rows must be gone as soon
        // as the switch returns, while the held request has brought nothing to replace them.
        QVERIFY(store().messages().isEmpty());
        QVERIFY(!store().loadedPolicy());
        QCOMPARE(panel()->model().rowCount(), 0);
        QTRY_COMPARE(faultServed(), 0);
    }

    void aThousandMessagesMakeNoMoreWidgetsThanOne() {
        const QString quiet = QStringLiteral("30407");
        post(QStringLiteral("first"), quiet, QStringLiteral("support"));
        m_app.ui().openConversation(quiet, QStringLiteral("support"));
        QTRY_COMPARE(store().messages().size(), 1);
        ConversationPanel *chat = panel();
        QTRY_COMPARE(chat->model().rowCount(), 1);
        // Counts every widget below the panel with a single message shown, as the measure for the
        // full list.
        const qsizetype one = chat->findChildren<QWidget *>().size();

        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/messages/seed"),
                           json({{"order", quiet}, {"channel", "support"}, {"count", 999}}))
                     .status,
                 200);
        // Opened again to load the seeded messages: 999 of them and the one posted first make the
        // 1000 rows awaited next.
        m_app.ui().openConversation(quiet, QStringLiteral("support"));
        QTRY_COMPARE(chat->model().rowCount(), 1000);
        // Lets work queued by the new rows run first, so that widgets created late would be
        // counted too.
        QApplication::processEvents();
        QCOMPARE(chat->findChildren<QWidget *>().size(), one);
    }

    // What assistive technology reads for each control of the messages view
    // and of the conversation in it.
    void everyControlIsNamed() {
        open(QStringLiteral("team"));
        QTRY_VERIFY(!store().messages().isEmpty());
        // Collects the class names of the controls visited. Without it the test would also pass if
        // the walk had found no controls, because the list of unnamed ones would be empty then as
        // well.
        QSet<QString> checked;
        const QStringList unnamed =
            test::UnnamedControls::under(*m_app.layout().mainArea()->widget(), &checked);
        QCOMPARE(unnamed, QStringList());
        // The cards, the messages, the target and the message input were
        // among them.
        for (const char *kind : {"quolm::ui::ConversationListView", "quolm::ui::MessageHistoryView",
                                 "QComboBox", "quolm::ui::BoundedTextEdit", "QPushButton"})
            QVERIFY2(checked.contains(QString::fromLatin1(kind)), kind);
    }

private:
    ConversationStore &store() { return m_app.ui().conversations(); }

    // Looked up afresh on each call and null while the layout holds no panel, which is why open()
    // tests the pointer before using it.
    ConversationPanel *panel() { return m_app.layout().findChild<ConversationPanel *>(); }

    ConversationPanel &open(const QString &channel) {
        m_app.ui().openConversation(order, channel);
        ConversationPanel *shown = nullptr;
        // On failure QTRY_VERIFY leaves the function with a bare return, which a function
        // returning a reference cannot have; the lambda gives it a void function to leave.
        [&] { QTRY_VERIFY((shown = panel()) && shown->isVisible()); }();
        // Key presses sent to a disabled input would be lost, so callers get the panel only once
        // it accepts text.
        [&] { QTRY_VERIFY(!shown->composer().inputDisabled()); }();
        return *shown;
    }

    // Moves the cursor to the end first, so repeated calls append: "first" and then " more" give
    // "first more". The keys are clicked one at a time, as a customer would type them.
    void type(ConversationPanel &chat, const QString &text) {
        chat.composer().input()->setFocus();
        chat.composer().input()->moveCursor(QTextCursor::End);
        QTest::keyClicks(chat.composer().input(), text);
    }

    // Reads the draft store, not the composer, under the account signed in at the moment of the
    // call.
    QString draft(const QString &channel) {
        return m_app.ui().drafts().read(store().accountKey(), conversationOf(channel)).text;
    }

    // The next sends to the demo order (times of them) answer status after
    // delayMs, without reaching the messages.
    void delaySend(int status, int delayMs, int times = 1) {
        // The fault matches on method and path, so loading the same conversation with GET goes on
        // as usual.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/faults"),
                           json({{"method", "POST"},
                                 {"path", "/api/v1/orders/" + order + "/messages"},
                                 {"status", status},
                                 {"delayMs", delayMs},
                                 {"times", times}}))
                     .status,
                 200);
    }

    // Tells how often the first listed fault has answered. The list is empty once a fault is
    // spent, and that gives 0 as well.
    int faultServed() {
        const QJsonArray faults =
            QJsonDocument::fromJson(m_app.services().send("GET", QStringLiteral("/dev/faults")).body)
                .object()
                .value("faults")
                .toArray();
        return faults.isEmpty() ? 0 : faults.first().toObject().value("served").toInt();
    }

    // Searches only the conversation the store holds at the moment, so the one in question has to
    // be open.
    bool hasClientMessage(const QString &text) {
        const QList<OrderMessage> &messages = store().messages();
        return std::any_of(messages.cbegin(), messages.cend(), [&](const OrderMessage &message) {
            return message.fromClient() && message.message.startsWith(text);
        });
    }

    // The services' own record of what was marked read, which shows whether a request really went
    // out. Tests compare its size before and after, and take the last entry as the newest.
    QJsonArray readMarks() {
        return QJsonDocument::fromJson(
                   m_app.services().send("GET", QStringLiteral("/dev/messages/reads")).body)
            .object()
            .value("reads")
            .toArray();
    }

    // A staff message in the conversation, with its live event; its id.
    QString post(const QString &text, const QString &orderId = order, const QString &channel = "team") {
        const auto answer = m_app.services().send(
            "POST", QStringLiteral("/dev/messages/post"),
            json({{"order", orderId}, {"channel", channel}, {"from", channel}, {"message", text}}));
        // Going through QVariant gives the same text whether the id is a JSON number or a string;
        // the tests read throughMessageId in the same way, so the two can be compared.
        return QJsonDocument::fromJson(answer.body)
            .object()
            .value("item")
            .toObject()
            .value("id")
            .toVariant()
            .toString();
    }

    // One object for the whole class; init() and cleanup() start and stop it around each test.
    test::MainUiFixture m_app;
};

QTEST_MAIN(ChatFlowTest)
#include "tst_chatflow.moc"
