// The pre-sales chat's state against the stand-in support services: a new
// customer's first message opens the conversation and survives a failed
// answer without a second copy, the draft follows the conversation, the
// loads merge what arrives, and read marks only go out when the customer
// can see the messages.

#include "DemoData.h"
#include "SupportWorld.h"
#include "harness/AwaitTask.h"
#include "ui/composer/DraftStore.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/support/PresalesErrorText.h"
#include "ui/support/PresalesState.h"
#include "ui/support/SupportClient.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quolm;
using namespace quolm::test;
using quolm::ui::PresalesState;

namespace {

const QString ann = QStringLiteral("acct_ann");
const QString bob = QStringLiteral("acct_bob");
// The key a draft is kept under while the account has no conversation yet.
const QString newKey = QStringLiteral("presales:new");
// Ann starts with the conversation sc_1, which holds three messages, the last of them unread. Bob
// starts with none, so the tests about opening a conversation use him.
const QString annKey = QStringLiteral("presales:sc_1");

// Accepts the same form as the request id tests: exactly 32 lower-case hexadecimal digits.
bool isRequestId(const QString &id) {
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    return shape.match(id).hasMatch();
}

} // namespace

class TestPresalesState : public QObject, public SupportWorld {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row, not just once per test function. It stops short of making the
    // state, because the constructor already starts loading and some tests need faults or drafts
    // in place before that.
    void init() {
        QVERIFY(startSupportWorld());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_drafts = std::make_unique<ui::DraftStore>(m_dir->path() + QStringLiteral("/drafts"));
        ui::ClientConfig config;
        config.coreApiBase = m_harness.baseUrl().toString();
        m_api = ui::CoreApi::create(config, m_sessions);
        // The provider reads m_token each time it is asked, so the API can be built here although
        // start() picks the account later.
        m_api->setTokenProvider([this]() -> QCoro::Task<std::optional<QString>> {
            // A member in co_return would be moved out.
            const std::optional<QString> token = m_token;
            co_return token;
        });
        m_client = std::make_unique<ui::SupportClient>(*m_api);
    }

    // Users go before what they use: the state holds references to the client and the drafts, and
    // the client one to the API. The server stops last, so nothing is still talking to it.
    void cleanup() {
        m_state.reset();
        m_client.reset();
        m_api.reset();
        m_drafts.reset();
        m_dir.reset();
        stopWorld();
    }

    // Covers an answer that is lost after the server did its work: the message is stored, yet the
    // client sees a failure. Only sending again with the same request id lets the server recognise
    // the message and not store it twice.
    void firstMessageOpensTheConversationAndARetryStoresItOnce() {
        PresalesState &state = start(m_bob, bob);
        QTRY_VERIFY(!state.initialLoading());
        QVERIFY(!state.conversation());
        QCOMPARE(state.conversationKey(), newKey);
        m_drafts->write(bob, newKey, QStringLiteral("  Do you carry on PC?  "));
        // Has to be set before send(), so that this very message is stored and then answered with
        // a failure.
        QVERIFY(dev(QStringLiteral("/dev/support/store-then-fail"), {}).status == 200);

        awaitTask(state.send());
        QVERIFY(state.sendFailed());
        QVERIFY(!state.sending());
        QVERIFY(state.conversation());
        // The key is made from the id the server gave, as Bob's conversation has no id known
        // beforehand.
        const QString key = PresalesState::conversationKeyOf(state.conversation()->id);
        QCOMPARE(state.conversationKey(), key);
        // The draft moved with the conversation and is kept after the failure.
        QCOMPARE(m_drafts->read(bob, key).text, QStringLiteral("  Do you carry on PC?  "));
        QCOMPARE(m_drafts->read(bob, newKey).text, QString());
        QVERIFY(state.pendingSend());
        // A copy, because the successful retry below clears pendingSend() and the ids are still
        // compared after that.
        const ui::PresalesSendIdentity identity = *state.pendingSend();
        // The message is sent without its outer spaces, while the draft above keeps them exactly
        // as typed.
        QCOMPARE(identity.text, QStringLiteral("Do you carry on PC?"));
        QVERIFY(isRequestId(identity.creationRequestId));
        QVERIFY(isRequestId(identity.sendRequestId));
        // Opening the conversation and sending the message are two requests, each with an id of
        // its own.
        QVERIFY(identity.creationRequestId != identity.sendRequestId);
        const auto *stored = m_harness.data().support().book().of(bob);
        QVERIFY(stored);
        // The server keeps its sends by request id. Finding exactly this one shows that the
        // message was stored although the client reported a failure.
        QCOMPARE(stored->sends.keys(), QList<QString>{identity.sendRequestId});

        awaitTask(state.send());
        QVERIFY(!state.sendFailed());
        QVERIFY(!state.pendingSend());
        stored = m_harness.data().support().book().of(bob);
        QCOMPARE(stored->messages.size(), size_t(1));
        // Still the one id after two sends: the retry used it again, and the server did not take
        // it as a new message.
        QCOMPARE(stored->sends.keys(), QList<QString>{identity.sendRequestId});
        QCOMPARE(m_drafts->read(bob, key).text, QString());
        QTRY_COMPARE(state.messages().size(), 1);
        QCOMPARE(state.messages().first().message, QStringLiteral("Do you carry on PC?"));
        QVERIFY(state.messages().first().fromClient());
    }

    void failedCreationIsRetriedWithTheSameIdsUntilTheTextChanges() {
        PresalesState &state = start(m_bob, bob);
        QTRY_VERIFY(!state.initialLoading());
        m_drafts->write(bob, newKey, QStringLiteral("Prices?"));
        // The fault answers two requests, so the first two sends below fail and the third goes
        // through without any further setup.
        QVERIFY(fault("POST", QStringLiteral("/api/v1/support/conversations"), 503, 2));

        awaitTask(state.send());
        QVERIFY(state.sendFailed());
        QVERIFY(!state.conversation());
        const ui::PresalesSendIdentity first = *state.pendingSend();
        awaitTask(state.send());
        QVERIFY(state.sendFailed());
        // The whole identity is compared, text and both ids, so a retry that renewed just one of
        // the ids would fail here.
        QCOMPARE(*state.pendingSend(), first);
        QCOMPARE(m_drafts->read(bob, newKey).text, QStringLiteral("Prices?"));

        // Edited text is another message: both ids are new.
        m_drafts->write(bob, newKey, QStringLiteral("Prices for two?"));
        awaitTask(state.send());
        QVERIFY(!state.sendFailed());
        QVERIFY(state.conversation());
        const auto *stored = m_harness.data().support().book().of(bob);
        QVERIFY(stored);
        QCOMPARE(stored->messages.size(), size_t(1));
        QCOMPARE(stored->messages.front().text, QStringLiteral("Prices for two?"));
        // The first text never reached the server: neither its message nor its request id is in
        // the book.
        QVERIFY(!stored->sends.contains(first.sendRequestId));
    }

    void textTypedDuringTheSendStaysAsTheDraft() {
        PresalesState &state = start(m_ann, ann);
        QTRY_COMPARE(state.messages().size(), 3);
        m_drafts->write(ann, annKey, QStringLiteral("First question"));
        // The task is held and not awaited, so that the test can act while the message is on its
        // way.
        auto sending = state.send();
        // send() runs up to its first wait as soon as it is called, so the flag is already set and
        // "First question" is already taken when the draft changes below.
        QVERIFY(state.sending());
        m_drafts->write(ann, annKey, QStringLiteral("Second question"));
        awaitTask(std::move(sending));
        QVERIFY(!state.sending());
        QVERIFY(!state.sendFailed());
        // A finished send may clear the draft only if it still holds the text that was sent.
        // Clearing it regardless would lose what was typed in the meantime.
        QCOMPARE(m_drafts->read(ann, annKey).text, QStringLiteral("Second question"));
        QCOMPARE(m_harness.data().support().book().of(ann)->messages.back().text,
                 QStringLiteral("First question"));
        // The stored answer and the load after it bring the same message:
        // it shows once.
        awaitTask(state.loadMessages());
        QCOMPARE(state.messages().size(), 4);
        QCOMPARE(state.messages().last().message, QStringLiteral("First question"));
        // Ann's three messages have the sequences 1 to 3, so the sent one is number 4.
        QCOMPARE(state.highestLoadedSequence(), 4);
    }

    void sendIsRefused_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("draft");
        QTest::newRow("offline") << true << "Still there?";
        QTest::newRow("blank draft") << false << " \n\t ";
    }

    // A refused send is not a failed one: no error shows, no ids are kept for a retry, the server
    // still has its three messages and the draft stays untouched, blank characters included.
    void sendIsRefused() {
        QFETCH(bool, offline);
        QFETCH(QString, draft);
        PresalesState &state = start(m_ann, ann);
        // Waits for the conversation first, so that the refusal comes from the row's reason and
        // not from a list that is still loading.
        QTRY_VERIFY(state.conversation());
        state.setOffline(offline);
        QCOMPARE(state.offline(), offline);
        m_drafts->write(ann, annKey, draft);
        awaitTask(state.send());
        QVERIFY(!state.sending());
        QVERIFY(!state.sendFailed());
        QVERIFY(!state.pendingSend());
        QCOMPARE(m_harness.data().support().book().of(ann)->messages.size(), size_t(3));
        QCOMPARE(m_drafts->read(ann, annKey).text, draft);
    }

    void sendOfAnotherSessionIsDropped() {
        PresalesState &state = start(m_ann, ann);
        QTRY_VERIFY(state.conversation());
        QTRY_COMPARE(state.messages().size(), 3);
        m_drafts->write(ann, annKey, QStringLiteral("Late"));
        auto sending = state.send();
        // The session changes while the request is under way, so its answer belongs to a
        // generation that is no longer current.
        m_api->advanceSessionGeneration();
        awaitTask(std::move(sending));
        // Nothing of the old session's answer lands, and no failure shows.
        QVERIFY(!state.sendFailed());
        // The draft is not cleared either, since this state never learns whether the message was
        // stored.
        QCOMPARE(m_drafts->read(ann, annKey).text, QStringLiteral("Late"));
        QCOMPARE(state.messages().size(), 3);
    }

    // The chat can be closed while a send is waiting. The coroutine then goes on without its state
    // and must check that it still exists before touching any member.
    void stateGoneDuringTheSend() {
        PresalesState &state = start(m_bob, bob);
        m_drafts->write(bob, newKey, QStringLiteral("Hello"));
        auto sending = state.send();
        // Only the state goes. The client, the API and the drafts stay alive, so the waiting
        // request can still finish.
        m_state.reset();
        awaitTask(std::move(sending));
        // The answers that came later found nothing to touch.
        QCOMPARE(m_drafts->read(bob, newKey).text, QStringLiteral("Hello"));
    }

    void draftTypedBeforeTheListFollowsTheConversation_data() {
        QTest::addColumn<QString>("atTarget");
        QTest::addColumn<QString>("expectedTarget");
        QTest::addColumn<QString>("expectedNew");
        // An empty first column means that nothing is written under the conversation's key
        // beforehand.
        QTest::newRow("moves") << ""
                               << "typed early"
                               << "";
        QTest::newRow("target kept") << "written before"
                                     << "written before"
                                     << "typed early";
    }

    // A draft moves to the conversation's key only if there is none yet. Otherwise both stay where
    // they are, so neither text is lost.
    void draftTypedBeforeTheListFollowsTheConversation() {
        QFETCH(QString, atTarget);
        QFETCH(QString, expectedTarget);
        QFETCH(QString, expectedNew);
        if (!atTarget.isEmpty())
            m_drafts->write(ann, annKey, atTarget);
        PresalesState &state = start(m_ann, ann);
        // No events have run since start(), so the list answer cannot have been handled yet and
        // this text is written while the conversation is still unknown.
        m_drafts->write(ann, newKey, QStringLiteral("typed early"));
        QTRY_VERIFY(state.conversation());
        QCOMPARE(state.conversationKey(), annKey);
        QCOMPARE(m_drafts->read(ann, annKey).text, expectedTarget);
        QCOMPARE(m_drafts->read(ann, newKey).text, expectedNew);
    }

    void attachmentButtonOpensTheConversationAndMovesTheDraft() {
        PresalesState &state = start(m_bob, bob);
        QTRY_VERIFY(!state.initialLoading());
        m_drafts->write(bob, newKey, QStringLiteral("About my files"));
        // Opens the conversation without sending anything, so the typed text has to move along as
        // a draft and must not become a message.
        awaitTask(state.createConversation());
        QVERIFY(state.conversation());
        QVERIFY(!state.sendFailed());
        QCOMPARE(m_drafts->read(bob, state.conversationKey()).text, QStringLiteral("About my files"));
        QCOMPARE(m_drafts->read(bob, newKey).text, QString());
        QVERIFY(m_harness.data().support().book().of(bob));
    }

    void attachmentButtonFailureShowsAsSendFailed() {
        PresalesState &state = start(m_bob, bob);
        QTRY_VERIFY(!state.initialLoading());
        QVERIFY(fault("POST", QStringLiteral("/api/v1/support/conversations"), 500, 1));
        awaitTask(state.createConversation());
        QVERIFY(!state.conversation());
        // Opening by the button has no error flag of its own: a failure shows in the same way as
        // that of a message.
        QVERIFY(state.sendFailed());
    }

    void pendingFilesNameABlankDraftAndMakeANewSend_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << "  "
                               << "📎 queue.png\n📎 notes.txt";
        QTest::newRow("typed") << "See files"
                               << "See files";
    }

    // Files added after a failed send make it a different message, so the kept ids must go. With
    // the old ids the server could take the new message for a repeat of the old one.
    void pendingFilesNameABlankDraftAndMakeANewSend() {
        QFETCH(QString, draft);
        QFETCH(QString, expected);
        PresalesState &state = start(m_ann, ann);
        QTRY_VERIFY(state.conversation());
        m_drafts->write(ann, annKey, QStringLiteral("Retry me"));
        // One failed send is needed first, as otherwise there would be no kept identity to drop.
        QVERIFY(fault("POST", QStringLiteral("/api/v1/support/conversations/sc_1/messages"), 500, 1));
        awaitTask(state.send());
        QVERIFY(state.pendingSend());
        m_drafts->write(ann, annKey, draft);
        // The spy is set up just before the change, so the count of one means that two files set
        // together give a single signal.
        QSignalSpy changed(&state, &PresalesState::pendingAttachmentsChanged);
        state.setPendingAttachments(
            {ui::AttachmentRecord{QStringLiteral("att_9"), QStringLiteral("queue.png"),
                                  QStringLiteral("image/png"), 10},
             ui::AttachmentRecord{QStringLiteral("att_8"), QStringLiteral("notes.txt"),
                                  QStringLiteral("text/plain"), 20}});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state.pendingAttachments().size(), 2);
        QVERIFY(!state.pendingSend());
        QCOMPARE(m_drafts->read(ann, annKey).text, expected);
    }

    // The picker reports after each file of a batch.
    void filesUploadedOneByOneNameTheDraftTogether_data() {
        QTest::addColumn<QString>("editedBetween");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untouched") << QString() << "📎 queue.png\n📎 notes.txt";
        QTest::newRow("edited after the first") << "📎 queue.png\nsee this"
                                                << "📎 queue.png\nsee this";
    }

    // The state has to tell its own text from the customer's. While the draft is still the list of
    // file names it wrote, a further file extends it. Once the customer has changed it, even by
    // adding a line, it is left alone.
    void filesUploadedOneByOneNameTheDraftTogether() {
        QFETCH(QString, editedBetween);
        QFETCH(QString, expected);
        PresalesState &state = start(m_ann, ann);
        QTRY_VERIFY(state.conversation());
        const ui::AttachmentRecord queue{QStringLiteral("att_9"), QStringLiteral("queue.png"),
                                         QStringLiteral("image/png"), 10};
        const ui::AttachmentRecord notes{QStringLiteral("att_8"), QStringLiteral("notes.txt"),
                                         QStringLiteral("text/plain"), 20};
        state.setPendingAttachments({queue});
        QCOMPARE(m_drafts->read(ann, annKey).text, QStringLiteral("📎 queue.png"));
        if (!editedBetween.isEmpty())
            m_drafts->write(ann, annKey, editedBetween);
        // Each call passes the whole pending list and not just the new file, so "queue.png" must
        // not be named twice.
        state.setPendingAttachments({queue, notes});
        QCOMPARE(m_drafts->read(ann, annKey).text, expected);
    }

    void loadsMergeWhatArrivesAfterTheLastSequence() {
        // The numbering goes on from Ann's three messages, so reply 4 gets sequence 4 and the
        // history ends at 7.
        for (int i = 4; i <= 7; ++i)
            QVERIFY(staffReply(ann, QStringLiteral("reply %1").arg(i)));
        PresalesState &state = start(m_ann, ann);
        QTRY_COMPARE(state.messages().size(), 7);
        QCOMPARE(state.highestLoadedSequence(), 7);
        const QString firstText = state.messages().first().message;

        QVERIFY(staffReply(ann, QStringLiteral("reply 8")));
        QVERIFY(staffReply(ann, QStringLiteral("reply 9")));
        // The event carries only its name, no message, so the state has to ask the server for what
        // is new.
        state.liveEvent(QStringLiteral("support.message.created"));
        QTRY_COMPARE(state.highestLoadedSequence(), 9);
        QCOMPARE(state.messages().size(), 9);
        QStringList ids;
        for (int i = 0; i < state.messages().size(); ++i) {
            // Sequences 1 to 9 at the positions 0 to 8 show that the merged list is in order,
            // without gaps and without repeats.
            QCOMPARE(state.messages().at(i).sequence, i + 1);
            ids.append(state.messages().at(i).id);
        }
        ids.removeDuplicates();
        QCOMPARE(ids.size(), 9);
        // The oldest message is still there, so the second load added to the list and did not
        // replace it.
        QCOMPARE(state.messages().first().message, firstText);
        QCOMPARE(state.messages().last().message, QStringLiteral("reply 9"));
    }

    void loadsRunOnceMoreAtMost_data() {
        QTest::addColumn<bool>("list");
        QTest::newRow("list") << true;
        QTest::newRow("messages") << false;
    }

    // Asking for a load while one is running must not be ignored, because the running one may miss
    // the newest message, but it must not queue up a request for each call either.
    void loadsRunOnceMoreAtMost() {
        QFETCH(bool, list);
        PresalesState &state = start(m_ann, ann);
        QTRY_COMPARE(state.messages().size(), 3);
        // The first list load has to be over before the fault is set, or its request would be
        // counted as well.
        QTRY_VERIFY(!state.initialLoading());
        const QString path = list ? QStringLiteral("/api/v1/support/conversations")
                                  : QStringLiteral("/api/v1/support/conversations/sc_1/messages");
        // Every request of that route is counted and answered empty.
        QVERIFY(fault("GET", path, 200, 0));
        // One load is started and left running, then three more are asked for. Together they cost
        // two requests and not four: the running one and a single further one for all that came
        // after.
        auto running = list ? state.loadList() : state.loadMessages();
        for (int i = 0; i < 3; ++i)
            awaitTask(list ? state.loadList() : state.loadMessages());
        awaitTask(std::move(running));
        const QJsonArray faults = devGet(QStringLiteral("/dev/faults"))["faults"].toArray();
        QCOMPARE(faults.size(), 1);
        QCOMPARE(faults.first()["served"].toInt(), 2);
    }

    void readMarksOnlyWhatTheCustomerSees_data() {
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<bool>("followBottom");
        QTest::newRow("seen") << true << true;
        QTest::newRow("window inactive") << false << true;
        QTest::newRow("scrolled up") << true << false;
    }

    // A message counts as read only if the chat is active, its window is active and the view is at
    // the end of the history. The last two rows each take away one of these.
    void readMarksOnlyWhatTheCustomerSees() {
        QFETCH(bool, windowActive);
        QFETCH(bool, followBottom);
        PresalesState &state = start(m_ann, ann);
        // Made before any event has run, so it also catches the count that comes with the first
        // list.
        QSignalSpy unread(&state, &PresalesState::unreadChanged);
        QTRY_COMPARE(state.messages().size(), 3);
        QCOMPARE(state.unreadCount(), 1);
        QVERIFY(!unread.isEmpty());
        QCOMPARE(unread.last().first().toInt(), 1);
        state.setWindowActive(windowActive);
        state.setFollowBottom(followBottom);
        // Activated last, so that both conditions already have the row's values when the chat
        // becomes active.
        state.setActive(true);
        awaitTask(state.markReadThroughLast());
        const bool seen = windowActive && followBottom;
        if (seen) {
            // Checked on the server as well as in the state: the mark has to arrive there, not
            // just be noted by the client.
            QTRY_COMPARE(readThrough(ann), 3);
            QCOMPARE(state.highestMarkedSequence(), 3);
            QTRY_COMPARE(state.unreadCount(), 0);
            QCOMPARE(unread.last().first().toInt(), 0);
            return;
        }
        // Loads the list again so that the count checked below comes from the server and is not a
        // leftover.
        awaitTask(state.loadList());
        QCOMPARE(readThrough(ann), 2);
        // 0 means that this state has sent no mark. The server's 2 is from before the test.
        QCOMPARE(state.highestMarkedSequence(), 0);
        QCOMPARE(state.unreadCount(), 1);
        // The customer comes back to the end of the history.
        state.setWindowActive(true);
        // Nothing asks for a mark here: the change itself has to send the one that was held back.
        state.setFollowBottom(true);
        QTRY_COMPARE(readThrough(ann), 3);
        QTRY_COMPARE(state.unreadCount(), 0);
    }

    void failuresShowTheirText_data() {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("list 404") << true << 404 << "presales.unavailable";
        QTest::newRow("list 401") << true << 401 << "presales.sessionExpired";
        QTest::newRow("list 500") << true << 500 << "presales.requestFailed";
        QTest::newRow("messages 404") << false << 404 << "presales.unavailable";
        QTest::newRow("messages 500") << false << 500 << "presales.requestFailed";
    }

    // Each row lets one load fail after a good start, then checks the error key, that the loaded
    // data stays and that retry() recovers.
    void failuresShowTheirText() {
        QFETCH(bool, list);
        QFETCH(int, status);
        QFETCH(QString, key);
        PresalesState &state = start(m_ann, ann);
        QTRY_COMPARE(state.messages().size(), 3);
        // Gives the retry something to fetch: the fourth message at the end proves that messages
        // were loaded again and the text was not merely cleared.
        QVERIFY(staffReply(ann, QStringLiteral("new one")));
        const QString path = list ? QStringLiteral("/api/v1/support/conversations")
                                  : QStringLiteral("/api/v1/support/conversations/sc_1/messages");
        // The fault serves a single request, so the retry below gets a real answer.
        QVERIFY(fault("GET", path, status, 1));
        awaitTask(list ? state.loadList() : state.loadMessages());
        QCOMPARE(state.errorKey(), key);
        // What was loaded stays; the next list that goes through clears the
        // text.
        QVERIFY(state.conversation());
        QVERIFY(state.messages().size() >= 3);
        state.retry();
        QTRY_COMPARE(state.errorKey(), QString());
        QTRY_COMPARE(state.messages().size(), 4);
    }

    void errorTexts_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("status 404") << "X" << 404 << ui::PresalesErrorText::unavailable;
        QTest::newRow("not found") << "CONVERSATION_NOT_FOUND" << 400 << ui::PresalesErrorText::unavailable;
        QTest::newRow("not available")
            << "SUPPORT_NOT_AVAILABLE" << 503 << ui::PresalesErrorText::unavailable;
        // There is no status in this row, so the 404 has to be found in the code.
        QTest::newRow("404 in code") << "HTTP_404" << 0 << ui::PresalesErrorText::unavailable;
        QTest::newRow("auth") << "AUTH_REQUIRED" << 0 << ui::PresalesErrorText::sessionExpired;
        QTest::newRow("status 401") << "AUTH_SESSION_EXPIRED" << 401 << ui::PresalesErrorText::sessionExpired;
        QTest::newRow("other") << "DEV_FAULT" << 500 << ui::PresalesErrorText::requestFailed;
        // A status that only begins with the digits 404 must not match, so comparing it as text by
        // its start would be wrong.
        QTest::newRow("4040 is no 404") << "X" << 4040 << ui::PresalesErrorText::requestFailed;
        QTest::newRow("transport") << "NETWORK_ERROR" << 0 << ui::PresalesErrorText::requestFailed;
    }

    void errorTexts() {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, key);
        // A status of 0 in the table stands for none at all, as when no HTTP answer came, and is
        // passed as an empty optional.
        QCOMPARE(ui::PresalesErrorText::keyFor(code, status ? std::optional<int>(status) : std::nullopt),
                 key);
    }

    // The list was asked for when there was no conversation and says so after one has been opened.
    // Taking that old answer at its word would remove the conversation the customer is already
    // writing in.
    void listAskedBeforeASendCannotTakeBackItsConversation() {
        // The first list answers empty, late, after the send opened the
        // conversation.
        QVERIFY(fault("GET", QStringLiteral("/api/v1/support/conversations"), 200, 1, 400));
        // Written before the state exists, so the send can start at once while the list answer is
        // still held back for 400 ms.
        m_drafts->write(bob, newKey, QStringLiteral("Quick one"));
        PresalesState &state = start(m_bob, bob);
        QList<bool> shown;
        // Records at each change whether there is a conversation. Looking only at the end would
        // miss one that vanished and came back.
        connect(&state, &PresalesState::conversationChanged, this,
                [&] { shown.append(state.conversation().has_value()); });
        awaitTask(state.send());
        QVERIFY(state.conversation());
        // Loading ends only once the late, empty list has been dealt with, so the checks below
        // really come after it.
        QTRY_VERIFY(!state.initialLoading());
        QTRY_COMPARE(state.messages().size(), 1);
        QVERIFY(!shown.isEmpty());
        QVERIFY(!shown.contains(false));
        QVERIFY(state.conversation());
    }

    void answersOfAnEarlierSessionAreDropped() {
        PresalesState &state = start(m_ann, ann);
        // The first list request was started under the old generation, so its answer is out of
        // date by the time it is handled.
        m_api->advanceSessionGeneration();
        // Loading still has to end although the answer is dropped, or the chat would wait forever.
        // Nothing of the answer shows, neither its conversation nor an error.
        QTRY_VERIFY(!state.initialLoading());
        QVERIFY(!state.conversation());
        QCOMPARE(state.errorKey(), QString());
    }

    void refreshesWhileActiveAndWhenTheNetworkReturns() {
        PresalesState &state = start(m_ann, ann);
        // A short period keeps the waits below well inside the time limit of QTRY_COMPARE.
        state.setRefreshPeriod(std::chrono::milliseconds(50));
        QTRY_COMPARE(state.messages().size(), 3);
        QVERIFY(staffReply(ann, QStringLiteral("by the timer")));
        state.setActive(true);
        QTRY_COMPARE(state.messages().size(), 4);
        // The chat is already active and no live event is passed in, so it takes a repeated
        // refresh to bring this one.
        QVERIFY(staffReply(ann, QStringLiteral("second tick")));
        QTRY_COMPARE(state.messages().size(), 5);
        // Stops the regular refresh, so that the last message can only come from the return of the
        // network.
        state.setActive(false);

        state.setOffline(true);
        QVERIFY(staffReply(ann, QStringLiteral("while offline")));
        state.setOffline(false);
        QTRY_COMPARE(state.messages().size(), 6);
    }

private:
    // Sets the token before building the state, because the constructor starts loading right away
    // and needs it. The returned reference is good until m_state is reset, which cleanup() or a
    // test does.
    PresalesState &start(const QString &token, const QString &account) {
        m_token = token;
        m_state = std::make_unique<PresalesState>(*m_client, *m_drafts, account);
        return *m_state;
    }

    // Adds the message on the server only. The state does not know of it until it loads again.
    bool staffReply(const QString &account, const QString &text) {
        return dev(QStringLiteral("/dev/support/reply"), {{"account", account}, {"message", text}}).status ==
               200;
    }

    // Makes the server answer the next requests of one route with the given status. A status of
    // 200 gives an empty answer instead of an error, and times 0 sets no limit. The result says
    // whether the server took the fault, so callers wrap it in QVERIFY.
    bool fault(const char *method, const QString &path, int status, int times, int delayMs = 0) {
        QJsonObject body{{"method", method}, {"path", path}, {"status", status}, {"times", times}};
        // The delay is left out of the body unless one is asked for.
        if (delayMs)
            body.insert("delayMs", delayMs);
        return dev(QStringLiteral("/dev/faults"), body).status == 200;
    }

    // Reads the server's own mark, not the state's idea of it. The account must already have a
    // conversation, as the result of of() is used without a check.
    qint64 readThrough(const QString &account) {
        return m_harness.data().support().book().of(account)->readThrough;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Not rebuilt by init(), so the API objects of all tests use this same store.
    ui::SessionStore m_sessions;
    std::unique_ptr<ui::DraftStore> m_drafts;
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::SupportClient> m_client;
    std::unique_ptr<PresalesState> m_state;
    // Empty until the first start(), then the token of the account chosen last.
    std::optional<QString> m_token;
};

QTEST_GUILESS_MAIN(TestPresalesState)
#include "tst_presalesstate.moc"
