/*
 * Checks what the chat list shows for the team and support conversations of each order, how it
 * answers mouse and keys, and what a refresh must leave alone. Orders enter through the rig's
 * store, while summaries and unread counts are set on the model. Results are read back as model
 * roles, as actions, as painted pixels or as signals of the view. init() builds the rig, clock,
 * model and view anew before each test row, and cleanup() takes them down from the view inwards.
 */
#include "ConversationTestData.h"
#include "support/ManualClock.h"
#include "ui/chat/ConversationCardLayout.h"
#include "ui/chat/ConversationListModel.h"
#include "ui/chat/ConversationListView.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrdersTestRig.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonArray>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Data = test::ConversationTestData;

namespace {

const QString team = QStringLiteral("team");
const QString support = QStringLiteral("support");

// 3 March 2026, 10:00 on the device's clock.
qint64 testNow() {
    // Local time rather than UTC: the labels depend on the device's calendar day, and a fixed UTC
    // moment could fall on another day in some zones.
    return QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// Keeps the sequence and any repeated id, which the row with a second copy of an order relies on.
// No ids give an empty array.
QJsonArray ordersOf(const QList<int> &ids) {
    QJsonArray orders;
    for (const int id : ids)
        orders.append(Data::order(id));
    return orders;
}

} // namespace

class TestConversationList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so every view is created with the theme in place.
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();

    void timeLabel_data();
    void timeLabel();
    void timeLabelFollowsTheClock();
    void preview_data();
    void preview();
    void badgesAndHighlight();
    void highlightedCardIsPainted();
    void previewStaysOnOneLine_data();
    void previewStaysOnOneLine();
    void mouse_data();
    void mouse();
    void keyboard_data();
    void keyboard();
    void accessibleTextNamesTheFocusedAction();
    void refreshKeepsRows_data();
    void refreshKeepsRows();
    void refreshKeepsScroll();

private:
    void load(const QJsonArray &orders);
    QModelIndex indexOf(const QString &orderId) const;
    ConversationAction action(const QString &orderId, const QString &channel) const;
    QStringList shownIds() const;

    // Declared in the order they depend on each other: the model is built on the rig's store and
    // language and on the clock, the tester and the view on the model. Without cleanup(),
    // destruction in reverse order would still end the users first.
    std::unique_ptr<test::OrdersTestRig> m_rig;
    std::unique_ptr<test::ManualClock> m_clock;
    std::unique_ptr<ConversationListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<ConversationListView> m_view;
};

// A QVERIFY that fails here makes Qt Test skip the test function, so the tests use the pointers
// without checking them.
void TestConversationList::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    QVERIFY(m_rig->listening);
    m_clock = std::make_unique<test::ManualClock>(testNow());
    m_model = std::make_unique<ConversationListModel>(*m_rig->store, *m_rig->language, *m_clock);
    // Every insertion, removal, move and change is checked for what views
    // rely on.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view = std::make_unique<ConversationListView>(*m_model);
    // Tall enough for the few cards of most tests to be in view at once; a click or a grabbed
    // pixel needs its card on screen.
    m_view->resize(720, 900);
    m_view->show();
    // Clicks, key presses and card rectangles are only meaningful once the window is really up.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

// The view and the tester go before the model they watch, and the model before the rig whose store
// and language it was given. The clock stays until the next init() replaces it, when its model is
// already gone.
void TestConversationList::cleanup() {
    m_view.reset();
    m_tester.reset();
    m_model.reset();
    m_rig.reset();
}

// The model is not touched here: it learns of the orders from the store. Callers read the model
// straight afterwards, so the orders must have arrived when this returns.
void TestConversationList::load(const QJsonArray &orders) {
    m_rig->load(orders);
}

// Looks the row up at the time of the call. Cards move when summaries or counts change, so tests
// ask again instead of keeping a row number.
QModelIndex TestConversationList::indexOf(const QString &orderId) const {
    return m_model->index(m_model->rowOf(orderId));
}

// Returns a copy that does not follow later changes; ask again after changing the clock, the
// counts or the language.
ConversationAction TestConversationList::action(const QString &orderId, const QString &channel) const {
    return m_model->action(m_model->rowOf(orderId), channel);
}

// Reads the rows as a view would, from top to bottom, so a wrong place, a leftover row or a
// duplicate all show up in the list.
QStringList TestConversationList::shownIds() const {
    QStringList ids;
    for (int row = 0; row < m_model->rowCount(); ++row)
        ids.append(m_model->index(row).data(ConversationListModel::OrderIdRole).toString());
    return ids;
}

// A message of today is labelled with its time, an older one with month and day, both in the form
// of the language. The clock stands at 10:00 on 3 March 2026.
void TestConversationList::timeLabel_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lastMessageAt");
    QTest::addColumn<QString>("expected");
    const QString morning = Data::localIso(QDate(2026, 3, 3), QTime(9, 5));
    const QString afternoon = Data::localIso(QDate(2026, 3, 3), QTime(14, 5));
    // Only ten hours and a minute before the test's "now", but on the previous calendar day. A
    // rule of "less than 24 hours ago" would wrongly give a time here.
    const QString lateYesterday = Data::localIso(QDate(2026, 3, 2), QTime(23, 59));
    QTest::newRow("today, English") << "en" << morning << "09:05 AM";
    QTest::newRow("today, Russian") << "ru" << afternoon << "14:05";
    QTest::newRow("today, Japanese") << "ja" << morning << "09:05";
    QTest::newRow("yesterday, English") << "en" << lateYesterday << "Mar 2";
    QTest::newRow("yesterday, Japanese") << "ja" << lateYesterday << "3月2日";
    // The same day and month as today, one year back: comparing without the year would take it for
    // today. The label itself carries no year.
    QTest::newRow("last year") << "en" << Data::localIso(QDate(2025, 3, 3), QTime(9, 5)) << "Mar 3";
    // Text that is no date gives an empty label and is not shown as it is.
    QTest::newRow("unreadable") << "en"
                                << "yesterday"
                                << "";
    QTest::newRow("missing") << "en"
                             << ""
                             << "";
}

void TestConversationList::timeLabel() {
    QFETCH(QString, language);
    QFETCH(QString, lastMessageAt);
    QFETCH(QString, expected);
    m_rig->language->change(language);
    load({Data::order(1)});
    // The fields are order, channel, unread count, time, the sender's role, the sender's name and
    // the text.
    m_model->setSummaries(Data::summaries({"1|team|0|" + lastMessageAt + "|booster|Lena|On my way"}));
    QCOMPARE(action("1", team).time, expected);
    // No summary, no time.
    QCOMPARE(action("1", support).time, QString());
}

// Nothing but the clock changes between the two checks, so the label may not be fixed when the
// summary arrives. After 24 hours it is 4 March, 10:00, and a message of 3 March is no longer
// today's.
void TestConversationList::timeLabelFollowsTheClock() {
    load({Data::order(1)});
    m_model->setSummaries(
        Data::summaries({"1|team|0|" + Data::localIso(QDate(2026, 3, 3), QTime(9, 5)) + "|client||Hi"}));
    QCOMPARE(action("1", team).time, QStringLiteral("09:05 AM"));
    m_clock->advance(24 * 60 * 60 * 1000);
    QCOMPARE(action("1", team).time, QStringLiteral("Mar 3"));
}

// A last message is shown behind its sender; without one, a fixed text describes the channel.
// Which text that is depends on the channel and, for team chat, on whether it can be written to.
void TestConversationList::preview_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("teamChatWritable");
    QTest::addColumn<QString>("channel");
    // A summary line as ConversationTestData reads it, or empty for none.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("expected");
    const QString at = QStringLiteral("2026-03-02T08:00:00Z");
    // The role "client" turns the sender into "You"; the name Mia from the same summary is not
    // used.
    QTest::newRow("your own last message") << "en" << true << "team"
                                           << "1|team|0|" + at + "|client|Mia|Ready?"
                                           << "You: Ready?";
    QTest::newRow("staff's last message") << "en" << true << "team"
                                          << "1|team|0|" + at + "|booster|Lena|On my way"
                                          << "Lena: On my way";
    QTest::newRow("support's last message") << "en" << true << "support"
                                            << "1|support|0|" + at + "|support|Quolm Support|We refunded it"
                                            << "Quolm Support: We refunded it";
    // The word for "You" follows the language, while the message text stays as written.
    QTest::newRow("your own, in Chinese") << "zh-CN" << true << "support"
                                          << "1|support|0|" + at + "|client|Mia|好"
                                          << "你: 好";
    // Being read-only matters only while there is no message: the last one takes precedence over
    // the fixed text.
    QTest::newRow("a read-only team chat with messages shows the last one")
        << "en" << false << "team"
        << "1|team|0|" + at + "|booster|Lena|Bye"
        << "Lena: Bye";
    QTest::newRow("team chat before anyone wrote") << "en" << true << "team"
                                                   << ""
                                                   << "Chat with the service team assigned to this order.";
    QTest::newRow("read-only team chat before anyone wrote") << "en" << false << "team"
                                                             << ""
                                                             << "Team chat is read-only for this order.";
    // teamChatWritable is false here too, and must not affect the text of the support channel.
    QTest::newRow("support before anyone wrote")
        << "en" << false << "support"
        << ""
        << "Private chat with Quolm Support. Operators cannot see this channel.";
    // The order matches but the channel does not, so a lookup by order id alone would show Lena's
    // message under support.
    QTest::newRow("another channel's summary is not this one's")
        << "en" << true << "support"
        << "1|team|0|" + at + "|booster|Lena|On my way"
        << "Private chat with Quolm Support. Operators cannot see this channel.";
}

void TestConversationList::preview() {
    QFETCH(QString, language);
    QFETCH(bool, teamChatWritable);
    QFETCH(QString, channel);
    QFETCH(QString, summary);
    QFETCH(QString, expected);
    m_rig->language->change(language);
    QJsonObject subject = Data::order(1);
    subject.insert(QStringLiteral("teamChatWritable"), teamChatWritable);
    load({subject});
    // An empty cell must become an empty list. A list holding one empty string would be read as a
    // summary line without fields.
    m_model->setSummaries(Data::summaries(summary.isEmpty() ? QStringList{} : QStringList{summary}));
    QCOMPARE(action("1", channel).preview, expected);
}

void TestConversationList::badgesAndHighlight() {
    // Order 3 has support closed but 2 unread messages in it, which covers a channel that counts
    // without being openable.
    QJsonObject closed = Data::order(3);
    closed.insert(QStringLiteral("supportAvailable"), false);
    load({Data::order(1), Data::order(2), closed});
    m_model->setUnread(Data::unread({"1|team|3", "1|support|120", "2|team|0", "3|support|2"}));

    const ConversationAction busyTeam = action("1", team);
    QCOMPARE(busyTeam.badge, QStringLiteral("3"));
    QCOMPARE(busyTeam.unread, 3);
    // 120 is cut to "99+" in the badge only; the card's total below still uses the full number.
    QCOMPARE(action("1", support).badge, QStringLiteral("99+"));
    QVERIFY(indexOf("1").data(ConversationListModel::HighlightedRole).toBool());
    // Both channels add up: 3 + 120 = 123.
    QCOMPARE(indexOf("1").data(ConversationListModel::UnreadRole).toInt(), 123);

    const ConversationAction quietTeam = action("2", team);
    // A count of 0 gives no badge at all rather than a "0", and the state text takes its place.
    QCOMPARE(quietTeam.badge, QString());
    QCOMPARE(quietTeam.state, QStringLiteral("Open"));
    QVERIFY(quietTeam.enabled);
    QVERIFY(!indexOf("2").data(ConversationListModel::HighlightedRole).toBool());

    // Support that cannot be opened says so, and still counts as unread.
    const ConversationAction closedSupport = action("3", support);
    QVERIFY(!closedSupport.enabled);
    QCOMPARE(closedSupport.state, QStringLiteral("Unavailable"));
    QVERIFY(closedSupport.accessibleText.contains(QLatin1String("Unavailable")));
    QVERIFY(action("3", team).enabled);
    QVERIFY(indexOf("3").data(ConversationListModel::HighlightedRole).toBool());

    // Counts read.
    m_model->setUnread({});
    // The new set replaces the old one as a whole: the 3 and 120 of order 1 are gone because they
    // are not in it.
    QVERIFY(!indexOf("1").data(ConversationListModel::HighlightedRole).toBool());
    QCOMPARE(action("1", support).badge, QString());
}

// Compares the painted background of a card without unread messages to that of one with a single
// unread message, so the highlight has to reach the screen and not just the model's role.
void TestConversationList::highlightedCardIsPainted() {
    load({Data::order(1), Data::order(2)});
    m_model->setUnread(Data::unread({"2|support|1"}));
    // A card under the mouse would be painted hovered.
    QTest::mouseMove(m_view->viewport(),
                     QPoint(m_view->viewport()->width() - 2, m_view->viewport()->height() - 2));
    // Inside each card, in its left padding beside the buttons.
    const auto fill = [this](const QString &orderId) {
        // The position is looked up by order id, since the unread message may put order 2 above
        // order 1. Six pixels left of the team button there is only card background.
        const QRect button = m_view->actionRect(indexOf(orderId), team);
        const QImage image = m_view->viewport()->grab().toImage();
        return image.pixelColor(button.left() - 6, button.center().y());
    };
    const QColor plain = fill(QStringLiteral("1"));
    const QColor highlighted = fill(QStringLiteral("2"));
    // Also proves that the sampled point lies on the card: a pixel of the list behind it or of a
    // button would not have this colour.
    QCOMPARE(plain, palette::surfaceRaised);
    QVERIFY2(highlighted != plain, qPrintable(highlighted.name()));
    // Tinted towards the accent: redder than the plain card.
    QVERIFY(highlighted.red() > plain.red());
}

void TestConversationList::previewStaysOnOneLine_data() {
    QTest::addColumn<QString>("separator");
    QTest::newRow("line feed") << QStringLiteral("\n");
    // U+2028 starts a new line in Qt's text layout just as a line feed does, so replacing "\n"
    // alone would not keep the preview on one line.
    QTest::newRow("line separator") << QString(QChar::LineSeparator);
}

void TestConversationList::previewStaysOnOneLine() {
    QFETCH(QString, separator);
    load({Data::order(1)});
    m_model->setSummaries(Data::summaries({"1|team|0|2026-03-02T08:00:00Z|booster|Lena|" +
                                           QStringList(12, QStringLiteral("ok")).join(separator)}));
    QTest::mouseMove(m_view->viewport(),
                     QPoint(m_view->viewport()->width() - 2, m_view->viewport()->height() - 2));
    // The line's rectangle is worked out from the button and the view's font by the layout class,
    // so the test need not repeat its measures.
    const QRect line =
        ConversationCardLayout::lowerLine(m_view->actionRect(indexOf("1"), team), m_view->font());
    const QImage image = m_view->viewport()->grab().toImage();
    // Four pixels left of the text, taken as the background that the scan below compares with.
    const QColor fill = image.pixelColor(line.left() - 4, line.center().y());
    // "Lena: ok ok ok …" reaches well into the line; a preview broken into
    // lines would show one short "ok" of them, clipped to the line.
    bool inked = false;
    // Scans the middle fifth of the line, from 40 to 60 percent of its width, and stops at the
    // first pixel that is not background. With a width of 300 that is x from 120 up to 179,
    // counted from the left end.
    for (int x = line.left() + line.width() * 2 / 5; x < line.left() + line.width() * 3 / 5 && !inked; ++x) {
        for (int y = line.top(); y <= line.bottom() && !inked; ++y)
            inked = image.pixelColor(x, y) != fill;
    }
    QVERIFY(inked);
}

// The clicks all go to the second order's card. An empty "opened" means that the click selects the
// card but asks for no conversation.
void TestConversationList::mouse_data() {
    QTest::addColumn<bool>("supportAvailable");
    // "team", "support", or "order" for the order line above the buttons.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("opened");
    QTest::newRow("team button") << true << "team"
                                 << "team";
    QTest::newRow("support button") << true << "support"
                                    << "support";
    QTest::newRow("beside the buttons") << true << "order"
                                        << "";
    QTest::newRow("unavailable support") << false << "support"
                                         << "";
    QTest::newRow("team while support is unavailable") << false << "team"
                                                       << "team";
}

void TestConversationList::mouse() {
    QFETCH(bool, supportAvailable);
    QFETCH(QString, target);
    QFETCH(QString, opened);
    QJsonObject second = Data::order(2);
    second.insert(QStringLiteral("supportAvailable"), supportAvailable);
    load({Data::order(1), second});
    QSignalSpy open(m_view.get(), &ConversationListView::openConversationRequested);
    const QModelIndex index = indexOf("2");
    const QRect teamButton = m_view->actionRect(index, team);
    // "order" aims 16 pixels below the card's top edge, above the buttons but in the same column
    // as the team button; other targets are hit in the middle of their button.
    const QPoint point = target == QLatin1String("order")
                             ? QPoint(teamButton.center().x(), m_view->visualRect(index).top() + 16)
                             : m_view->actionRect(index, target).center();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
    if (opened.isEmpty()) {
        QCOMPARE(open.count(), 0);
        // The card became current; its action did not move.
        QCOMPARE(m_view->currentAction(), team);
    } else {
        QCOMPARE(open.count(), 1);
        // The signal carries the order id first and the channel second.
        QCOMPARE(open.at(0), (QVariantList{QStringLiteral("2"), opened}));
        QCOMPARE(m_view->currentAction(), opened);
    }
    // Holds for every row: even a click that opens nothing makes its card the current one.
    QCOMPARE(m_view->currentIndex(), index);
}

void TestConversationList::keyboard_data() {
    QTest::addColumn<bool>("supportAvailable");
    QTest::addColumn<QList<int>>("keys");
    // "order:channel" of every conversation asked for.
    QTest::addColumn<QStringList>("opened");
    using Keys = QList<int>;
    QTest::newRow("Enter opens team") << true << Keys{Qt::Key_Enter} << QStringList{"1:team"};
    QTest::newRow("Return opens team") << true << Keys{Qt::Key_Return} << QStringList{"1:team"};
    QTest::newRow("Space opens team") << true << Keys{Qt::Key_Space} << QStringList{"1:team"};
    QTest::newRow("Right then Enter opens support")
        << true << Keys{Qt::Key_Right, Qt::Key_Enter} << QStringList{"1:support"};
    // Right stops at the last action. If it wrapped round, the second press would go back to team
    // and Space would open "1:team".
    QTest::newRow("Right twice stays on support")
        << true << Keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_Space} << QStringList{"1:support"};
    QTest::newRow("Right, Left then Enter opens team")
        << true << Keys{Qt::Key_Right, Qt::Key_Left, Qt::Key_Return} << QStringList{"1:team"};
    // The action chosen on one card is not carried over: Down from support on card 1 arrives at
    // team on card 2.
    QTest::newRow("the next card starts on its team action")
        << true << Keys{Qt::Key_Right, Qt::Key_Down, Qt::Key_Enter} << QStringList{"2:team"};
    // Right does move on to the unavailable support. Had it stayed on team, Enter would have
    // opened "1:team" and the list would not be empty.
    QTest::newRow("unavailable support opens by no key")
        << false << Keys{Qt::Key_Right, Qt::Key_Enter, Qt::Key_Return, Qt::Key_Space} << QStringList{};
    // The first Enter falls on the unavailable support and does nothing; Left goes back to team,
    // so just the second one counts.
    QTest::newRow("team opens while support is unavailable")
        << false << Keys{Qt::Key_Right, Qt::Key_Enter, Qt::Key_Left, Qt::Key_Enter} << QStringList{"1:team"};
}

void TestConversationList::keyboard() {
    QFETCH(bool, supportAvailable);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, opened);
    QJsonObject first = Data::order(1);
    first.insert(QStringLiteral("supportAvailable"), supportAvailable);
    load({first, Data::order(2)});
    QSignalSpy open(m_view.get(), &ConversationListView::openConversationRequested);
    m_view->setFocus();
    // Setting the current card by hand gives every row the same start, card 1 on its team action,
    // whatever the view chose when it was shown.
    m_view->setCurrentIndex(indexOf("1"));
    QCOMPARE(m_view->currentAction(), team);
    for (const int key : keys)
        QTest::keyClick(m_view.get(), Qt::Key(key));
    // Collects every request in sequence, so a key that opens twice or opens something extra fails
    // as well as one that does nothing.
    QStringList asked;
    for (const QVariantList &arguments : std::as_const(open))
        asked.append(arguments.at(0).toString() + QLatin1Char(':') + arguments.at(1).toString());
    QCOMPARE(asked, opened);
}

void TestConversationList::accessibleTextNamesTheFocusedAction() {
    load({Data::order(1), Data::order(2)});
    // The 2 unread messages come in twice, with this summary and with the counts below. The text
    // must say 2, not 4.
    m_model->setSummaries(Data::summaries(
        {"1|support|2|" + Data::localIso(QDate(2026, 3, 2), QTime(8, 0)) + "|support|Quolm Support|Hello"}));
    m_model->setUnread(Data::unread({"1|support|2"}));
    const auto text = [this](const QString &orderId) {
        return indexOf(orderId).data(Qt::AccessibleTextRole).toString();
    };
    m_view->setCurrentIndex(indexOf("1"));
    // The part before the colon speaks for the whole card, so it names the 2 unread of support
    // although team is the focused action. After the colon come the action's title, its preview
    // and its state.
    QCOMPARE(text("1"),
             QStringLiteral("ORDER #10401, Package 1, In progress, 2 unread: Team messages, Chat with the "
                            "service team assigned to this order., Open"));
    // The same card now gives another text: the model's answer follows the action focused in the
    // view. Support has a message and a count, so its time and "2 unread" stand where team had
    // "Open".
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    QCOMPARE(text("1"), QStringLiteral("ORDER #10401, Package 1, In progress, 2 unread: Support messages, "
                                       "Quolm Support: Hello, Mar 2, 2 unread"));
    // What the view reports for the current action must be the very text the model gives to
    // assistive tools.
    QCOMPARE(m_view->currentActionText(), text("1"));
    // Another card offers the action it is entered on.
    QVERIFY(text("2").endsWith(QLatin1String(": Team messages, Chat with the service team assigned to this "
                                             "order., Open")));
}

// Each row is a first state, a refresh and the ids expected from top to bottom afterwards.
// Expected orders follow unread counts first and the latest activity second.
void TestConversationList::refreshKeepsRows_data() {
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QStringList>("summariesBefore");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QStringList>("summariesAfter");
    QTest::addColumn<QStringList>("expected");
    using Ids = QList<int>;
    // The tail of a summary line with the day left open: "1|team|0" with at.arg(5) becomes
    // "1|team|0|2026-03-05T08:00:00Z".
    const QString at = QStringLiteral("|2026-03-0%1T08:00:00Z");
    // Order 1 was active last, on 5 March, and order 4 first, on 2 March, so without unread
    // messages the list reads 1, 2, 3, 4. Summaries of orders that are not loaded must not produce
    // a card.
    const QStringList activity{"1|team|0" + at.arg(5), "2|team|0" + at.arg(4), "3|team|0" + at.arg(3),
                               "4|team|0" + at.arg(2)};
    QTest::newRow("nothing moves") << Ids{1, 2, 3} << activity << Ids{1, 2, 3} << activity
                                   << QStringList{"1", "2", "3"};
    QTest::newRow("a new message moves a card up")
        << Ids{1, 2, 3} << activity << Ids{1, 2, 3} << (QStringList(activity) << "3|support|0" + at.arg(6))
        << QStringList{"3", "1", "2"};
    // One unread message lifts order 3 above the newer activity of 1 and 2, even though this line
    // has no time.
    QTest::newRow("unread moves a card to the top")
        << Ids{1, 2, 3} << activity << Ids{1, 2, 3} << (QStringList(activity) << "3|support|1")
        << QStringList{"3", "1", "2"};
    QTest::newRow("a new order takes its place")
        << Ids{1, 3} << activity << Ids{1, 2, 3} << activity << QStringList{"1", "2", "3"};
    QTest::newRow("a gone order leaves")
        << Ids{1, 2, 3} << activity << Ids{1, 3} << activity << QStringList{"1", "3"};
    // Order 1 leaves, order 4 arrives with 2 unread and goes to the top, and 2 and 3 follow by
    // activity although the new list names 3 before 2.
    QTest::newRow("all at once") << Ids{1, 2, 3} << activity << Ids{4, 3, 2}
                                 << (QStringList(activity) << "4|team|2") << QStringList{"4", "2", "3"};
    QTest::newRow("all orders go") << Ids{1, 2, 3} << activity << Ids{} << activity << QStringList{};
    QTest::newRow("a second copy of an order shows once")
        << Ids{1, 2} << activity << Ids{2, 1, 2} << activity << QStringList{"1", "2"};
}

// The refresh comes in two steps, so the model also passes through a state with new orders and old
// summaries. The model tester set up in init() watches each of these changes.
void TestConversationList::refreshKeepsRows() {
    QFETCH(QList<int>, before);
    QFETCH(QStringList, summariesBefore);
    QFETCH(QList<int>, after);
    QFETCH(QStringList, summariesAfter);
    QFETCH(QStringList, expected);
    load(ordersOf(before));
    m_model->setSummaries(Data::summaries(summariesBefore));
    // Where the first state has no order 2, there is no such card to select, and the check of the
    // current card below is left out.
    m_view->setCurrentIndex(indexOf("2"));
    // Starts after the first filling, so only resets caused by the refresh are counted.
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

    load(ordersOf(after));
    m_model->setSummaries(Data::summaries(summariesAfter));
    QCOMPARE(shownIds(), expected);
    // A reset would make the view drop its current card; the changes must come as single
    // insertions, removals and moves.
    QCOMPARE(reset.count(), 0);
    // The current card follows its order wherever it went.
    if (expected.contains(QStringLiteral("2")) && before.contains(2)) {
        // The view's own index has to have moved along with the row, not merely kept its old row
        // number.
        QCOMPARE(m_view->currentIndex(), indexOf("2"));
        QCOMPARE(m_view->currentIndex().data(ConversationListModel::OrderIdRole).toString(),
                 QStringLiteral("2"));
    }
    // Checks each row's content against its id, so a card that moved without its package name
    // would be noticed.
    for (int row = 0; row < m_model->rowCount(); ++row)
        QCOMPARE(m_model->index(row).data(ConversationListModel::PackageRole).toString(),
                 QStringLiteral("Package ") + expected.at(row));
}

void TestConversationList::refreshKeepsScroll() {
    QList<int> ids;
    for (int id = 1; id <= 30; ++id)
        ids.append(id);
    load(ordersOf(ids));
    // Lower than 30 cards need, so that there is something to scroll.
    m_view->resize(720, 400);
    m_view->setCurrentIndex(indexOf("12"));
    m_view->scrollTo(indexOf("12"), QAbstractItemView::PositionAtTop);
    const int scrolled = m_view->verticalScrollBar()->value();
    // If nothing were scrolled, the comparison at the end would hold at 0 without proving
    // anything.
    QVERIFY(scrolled > 0);

    // A changed order, a new summary that moves nothing, another language.
    QJsonArray changed = ordersOf(ids);
    QJsonObject renamed = Data::order(12);
    renamed.insert(QStringLiteral("packageName"), QStringLiteral("Renamed"));
    // Ids start at 1, so order 12 sits at position 11 of the array.
    changed.replace(11, renamed);
    load(changed);
    m_model->setSummaries(Data::summaries({"30|team|0|2026-02-01T08:00:00Z"}));
    m_rig->language->change(QStringLiteral("ko"));

    QCOMPARE(m_view->verticalScrollBar()->value(), scrolled);
    QCOMPARE(m_view->currentIndex(), indexOf("12"));
    // The new name here and the Korean title below show that the refresh did arrive; otherwise an
    // unchanged scroll position would mean little.
    QCOMPARE(m_view->currentIndex().data(ConversationListModel::PackageRole).toString(),
             QStringLiteral("Renamed"));
    QCOMPARE(action("12", team).title, QStringLiteral("팀 메시지"));
}

// The view is a widget and initTestCase() needs qApp, so the generated main() has to create a full
// QApplication.
QTEST_MAIN(TestConversationList)
#include "tst_conversationlist.moc"
