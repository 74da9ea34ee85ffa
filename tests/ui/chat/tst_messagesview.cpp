/*
 * Exercises the messages view as a customer meets it: heading and counters, the conversation
 * cards, the status line, and the pane that holds an open conversation. Each test gets a fresh
 * view over its own store, language and clock, shown inside a scroll area whose size decides the
 * layout. Orders go in through the store or direct setters; results are read back from child
 * widgets found by object name, from the list's model and current card, or from signals. The view
 * must leave its scroll area before either is destroyed, and must go before the rig whose store
 * and language it was given.
 */
#include "ConversationTestData.h"
#include "harness/AwaitTask.h"
#include "support/ManualClock.h"
#include "ui/chat/ConversationListModel.h"
#include "ui/chat/ConversationListView.h"
#include "ui/chat/MessagesView.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrdersTestRig.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Data = test::ConversationTestData;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;

namespace {

// Searches the whole tree below root by object name and type, and returns null when nothing
// matches. Several tests use the result directly, so a renamed widget crashes them instead of
// failing a check.
template <typename T = QWidget> T *child(const QWidget &root, const char *name) {
    return root.findChild<T *>(QString::fromLatin1(name));
}

// The text of a label a person can see, or empty.
QString shownText(const QWidget &root, const char *name) {
    // isVisibleTo asks whether the label would show if root did, so a hidden parent in between
    // counts as hidden. A missing label, a hidden one and a blank one all give an empty string
    // here, so comparing with empty cannot tell them apart.
    auto *label = child<QLabel>(root, name);
    return label && label->isVisibleTo(&root) ? label->text() : QString();
}

// Works for widgets of any class, unlike shownText. A missing widget counts as not shown, so a
// negated check also passes when the name is wrong.
bool shown(const QWidget &root, const char *name) {
    QWidget *widget = child(root, name);
    return widget && widget->isVisibleTo(&root);
}

} // namespace

class TestMessagesView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first view is built, and installs the theme for the whole application.
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();

    void head();
    void counts_data();
    void counts();
    void presalesEntry();
    void listStates();
    void cardsOpenConversations();
    void actionStatusLine();
    void paneSwitches();
    void panelIsReplaced();
    void wideAndNarrow();
    void followsChangesInPlace();
    void selectionMovesTheCurrentCard();

private:
    void load(const QJsonArray &orders) { m_rig->load(orders); }
    // Looks the row up again on each call. A QModelIndex is meant for immediate use, and loading
    // orders can change the rows, so tests ask by order id instead of keeping an index.
    QModelIndex indexOf(const QString &orderId) const;

    // Members are destroyed in reverse order, so the view would go before the clock and the rig it
    // was built on even without cleanup().
    std::unique_ptr<test::OrdersTestRig> m_rig;
    std::unique_ptr<test::ManualClock> m_clock;
    std::unique_ptr<MessagesView> m_view;
    std::unique_ptr<QScrollArea> m_host;
};

// Qt Test calls this before each test function and before each row of a data-driven one, so no
// unread count, selection or scroll position carries over.
void TestMessagesView::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    QVERIFY(m_rig->listening);
    // Built in local time, so the clock reads 10:00 on 3 March in whatever time zone the test
    // runs.
    m_clock = std::make_unique<test::ManualClock>(
        QDateTime(QDate(2026, 3, 3), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch());
    m_view = std::make_unique<MessagesView>(*m_rig->store, *m_rig->language, *m_clock);
    // Scrolled as a whole, as the shell's main area scrolls its views.
    m_host = std::make_unique<QScrollArea>();
    // Lets the scroll area stretch the view to its viewport. Resizing the host therefore resizes
    // the view, which wideAndNarrow() depends on.
    m_host->setWidgetResizable(true);
    m_host->setFrameShape(QFrame::NoFrame);
    // The scroll area becomes the view's parent and would delete it, although m_view owns it too.
    // cleanup() resolves this double ownership.
    m_host->setWidget(m_view.get());
    m_host->resize(1200, 1000);
    m_host->show();
    // Clicks and geometry checks need a laid-out window on screen, so wait for it before the test
    // body starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestMessagesView::cleanup() {
    // takeWidget() hands the view back. Without it the host's destructor would delete the view and
    // m_view.reset() would delete it a second time.
    m_host->takeWidget();
    m_host.reset();
    m_view.reset();
    m_rig.reset();
}

QModelIndex TestMessagesView::indexOf(const QString &orderId) const {
    return m_view->model().index(m_view->model().rowOf(orderId));
}

void TestMessagesView::head() {
    QCOMPARE(shownText(*m_view, "headingTitle"), QStringLiteral("Messages"));
    QCOMPARE(shownText(*m_view, "headingDescription"),
             QStringLiteral("Open team conversations and private support chats by order."));
    QCOMPARE(shownText(*m_view, "messagesTeamTitle"), QStringLiteral("Team messages"));
    QCOMPARE(shownText(*m_view, "messagesTeamCaption"), QStringLiteral("Unread team messages"));
    QCOMPARE(shownText(*m_view, "messagesSupportTitle"), QStringLiteral("Support messages"));
    QCOMPARE(shownText(*m_view, "messagesSupportCaption"), QStringLiteral("Unread support messages"));
    QCOMPARE(shownText(*m_view, "messagesPresalesTitle"), QStringLiteral("Pre-sales messages"));
    QCOMPARE(shownText(*m_view, "messagesPresalesDescription"),
             QStringLiteral("Ask about services or prices before placing an order."));
    // Read from the button itself, since shownText() finds labels and would return an empty string
    // for it.
    QCOMPARE(child<QPushButton>(*m_view, "messagesPresalesOpen")->text(), QStringLiteral("Open"));
}

// Each unread entry is "order|channel|count". Pre-sales messages count as support: 3 team, 2
// support and 4 pre-sales give support 2 + 4 = 6 and a total of 3 + 6 = 9.
void TestMessagesView::counts_data() {
    QTest::addColumn<QStringList>("unread");
    QTest::addColumn<int>("presales");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("support");
    QTest::addColumn<QString>("badge");
    QTest::newRow("nothing unread") << QStringList{} << 0 << "0 unread"
                                    << "0"
                                    << "0"
                                    << "";
    QTest::newRow("order messages only") << QStringList{"1|team|3", "2|support|2"} << 0 << "5 unread"
                                         << "3"
                                         << "2"
                                         << "";
    QTest::newRow("pre-sales adds to the total and to support")
        << QStringList{"1|team|3", "2|support|2"} << 4 << "9 unread"
        << "3"
        << "6"
        << "4";
    // The badge shortens 120 to "99+", while the total and the support count keep the full number.
    QTest::newRow("pre-sales only") << QStringList{} << 120 << "120 unread"
                                    << "0"
                                    << "120"
                                    << "99+";
}

void TestMessagesView::counts() {
    QFETCH(QStringList, unread);
    QFETCH(int, presales);
    QFETCH(QString, total);
    QFETCH(QString, team);
    QFETCH(QString, support);
    QFETCH(QString, badge);
    // Order counts and the pre-sales count arrive through separate setters, and the totals have to
    // combine both.
    m_view->setUnread(Data::unread(unread));
    m_view->setPresalesUnread(presales);
    QCOMPARE(shownText(*m_view, "messagesUnreadTotal"), total);
    QCOMPARE(shownText(*m_view, "messagesTeamCount"), team);
    QCOMPARE(shownText(*m_view, "messagesSupportCount"), support);
    // With nothing unread in pre-sales the expected text is empty, which a hidden badge and a
    // blank one both satisfy.
    QCOMPARE(shownText(*m_view, "messagesPresalesBadge"), badge);
    const QString openName = child<QPushButton>(*m_view, "messagesPresalesOpen")->accessibleName();
    QVERIFY2(openName.startsWith(QLatin1String("Pre-sales messages: Open")), qPrintable(openName));
    // Compares two booleans, so the row with 0 also proves that ", 0 unread" is not announced.
    // With 120 the name must carry the exact number, not the badge's "99+".
    QCOMPARE(openName.contains(QStringLiteral(", %1 unread").arg(presales)), presales > 0);
}

void TestMessagesView::presalesEntry() {
    QSignalSpy presales(m_view.get(), &MessagesView::presalesRequested);
    // Watched to prove that the pre-sales button does not also ask for an order conversation.
    QSignalSpy open(m_view.get(), &MessagesView::openConversationRequested);
    child<QPushButton>(*m_view, "messagesPresalesOpen")->click();
    QCOMPARE(presales.count(), 1);
    QCOMPARE(open.count(), 0);
}

// Loading, empty and filled exclude one another on a first load. A later load differs: cards
// already on screen stay until the new answer replaces them.
void TestMessagesView::listStates() {
    // A fresh store is loading and holds nothing yet.
    QVERIFY(m_rig->store->loading());
    QVERIFY(shown(*m_view, "messagesLoading"));
    QCOMPARE(shownText(*m_view, "messagesLoadingText"), QStringLiteral("Refreshing..."));
    QVERIFY(!shown(*m_view, "messagesEmpty"));
    QVERIFY(!shown(*m_view, "messagesList"));

    // An answer without orders ends the loading state, and the empty text takes its place.
    load({});
    QVERIFY(!shown(*m_view, "messagesLoading"));
    QCOMPARE(shownText(*m_view, "messagesEmpty"), QStringLiteral("No order conversations yet."));
    QVERIFY(!shown(*m_view, "messagesList"));

    load({Data::order(1), Data::order(2)});
    QVERIFY(!shown(*m_view, "messagesLoading"));
    QVERIFY(!shown(*m_view, "messagesEmpty"));
    QVERIFY(shown(*m_view, "messagesList"));
    QCOMPARE(m_view->model().rowCount(), 2);

    // Loading again with cards on screen keeps them there.
    m_rig->server->route(test::OrdersTestRig::listPath, [](const Request &) {
        Answer answer = test::OrdersTestRig::json({{QStringLiteral("items"), QJsonArray{}}});
        // Keeps the answer back until releaseHeld(), so the view can be inspected while the reload
        // is still running.
        answer.held = true;
        return answer;
    });
    // Taken as a baseline, so the check below counts just the reload's own request.
    const int asked = m_rig->server->requestsTo(test::OrdersTestRig::listPath);
    auto reload = m_rig->store->loadAll();
    QVERIFY(m_rig->store->loading());
    QVERIFY(!shown(*m_view, "messagesLoading"));
    QVERIFY(shown(*m_view, "messagesList"));
    // The request has to reach the server first; released any earlier, there would be no held
    // answer to let go.
    QTRY_COMPARE(m_rig->server->requestsTo(test::OrdersTestRig::listPath), asked + 1);
    QCOMPARE(m_rig->server->releaseHeld(), 1);
    // Once the task has finished, the empty answer has replaced both cards and the empty text is
    // back.
    test::awaitTask(std::move(reload));
    QCOMPARE(shownText(*m_view, "messagesEmpty"), QStringLiteral("No order conversations yet."));
    QVERIFY(!shown(*m_view, "messagesList"));
}

// Three inputs, two signals: the click on order 1's support opens it, the click on order 2's
// unavailable support does nothing, and Enter on order 2 opens its team conversation.
void TestMessagesView::cardsOpenConversations() {
    QJsonObject closed = Data::order(2);
    closed.insert(QStringLiteral("supportAvailable"), false);
    load({Data::order(1), closed});
    QSignalSpy open(m_view.get(), &MessagesView::openConversationRequested);
    ConversationListView &list = m_view->list();
    // Mouse events go to the viewport, where an item view receives them; key events go to the list
    // itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.actionRect(indexOf("1"), QStringLiteral("support")).center());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.actionRect(indexOf("2"), QStringLiteral("support")).center());
    // Makes order 2 current explicitly, so the Enter key does not depend on which card the clicks
    // left current.
    list.setCurrentIndex(indexOf("2"));
    QTest::keyClick(&list, Qt::Key_Enter);
    QCOMPARE(open.count(), 2);
    QCOMPARE(open.at(0), (QVariantList{QStringLiteral("1"), QStringLiteral("support")}));
    QCOMPARE(open.at(1), (QVariantList{QStringLiteral("2"), QStringLiteral("team")}));
}

// The status line names the current card and its current action, and follows the arrow keys. Its
// accessible name has to match the visible text.
void TestMessagesView::actionStatusLine() {
    load({Data::order(1), Data::order(2)});
    ConversationListView &list = m_view->list();
    auto *status = child<QLabel>(*m_view, "messagesActionStatus");
    QVERIFY(status);
    // A polite live region: readers speak its changes when idle.
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
    QVERIFY(line);
    QCOMPARE(line->role(), QAccessible::StatusBar);
    QVERIFY(shownText(*m_view, "messagesActionStatus").isEmpty());

    list.setCurrentIndex(indexOf("2"));
    QVERIFY(shownText(*m_view, "messagesActionStatus").startsWith(QLatin1String("ORDER #10402, Package 2")));
    QVERIFY(shownText(*m_view, "messagesActionStatus").contains(QLatin1String(": Team messages, ")));
    // Right moves from the team action to the support action of the same card.
    QTest::keyClick(&list, Qt::Key_Right);
    QVERIFY(shownText(*m_view, "messagesActionStatus").contains(QLatin1String(": Support messages, ")));
    QCOMPARE(line->text(QAccessible::Name), status->text());
    // Up moves to the card before, where the line names the team action again: the choice of
    // support does not carry over from order 2.
    QTest::keyClick(&list, Qt::Key_Up);
    QVERIFY(shownText(*m_view, "messagesActionStatus").startsWith(QLatin1String("ORDER #10401, Package 1")));
    QVERIFY(shownText(*m_view, "messagesActionStatus").contains(QLatin1String(": Team messages, ")));

    // In the new language at once.
    m_rig->language->change(QStringLiteral("es"));
    QVERIFY(shownText(*m_view, "messagesActionStatus").contains(QLatin1String(": Mensajes del equipo, ")));
}

// The pane shows the conversation panel when one is set and the selected order is in the list. If
// either is missing it shows the hint to choose a conversation.
void TestMessagesView::paneSwitches() {
    load({Data::order(1), Data::order(2)});
    auto *pane = child<QStackedWidget>(*m_view, "messagesPane");
    QCOMPARE(shownText(*m_view, "messagesChoose"),
             QStringLiteral("Choose a conversation to read and reply."));

    // Without a panel there is nothing else to show.
    m_rig->store->selectOrder(QStringLiteral("1"));
    QCOMPARE(shownText(*m_view, "messagesChoose"),
             QStringLiteral("Choose a conversation to read and reply."));

    auto *panel = new QLabel(QStringLiteral("conversation"));
    m_view->setConversationPanel(panel);
    // Order 1 was selected before the panel existed, so setting the panel must bring it forward
    // without another selection.
    QCOMPARE(pane->currentWidget(), panel);
    QVERIFY(panel->isVisibleTo(m_view.get()));
    QVERIFY(!shown(*m_view, "messagesChoose"));

    m_rig->store->selectOrder(std::nullopt);
    QCOMPARE(shownText(*m_view, "messagesChoose"),
             QStringLiteral("Choose a conversation to read and reply."));
    // Deselecting hides the panel but keeps it: selecting order 2 further down shows the same
    // widget again.
    QVERIFY(!panel->isVisibleTo(m_view.get()));

    // An order the list does not hold has no conversation to show.
    m_rig->store->selectOrder(QStringLiteral("99"));
    QVERIFY(shown(*m_view, "messagesChoose"));

    m_rig->store->selectOrder(QStringLiteral("2"));
    QCOMPARE(pane->currentWidget(), panel);
    // Taking the panel away brings the hint back although order 2 is still selected. The panel
    // pointer should not be used after this.
    m_view->setConversationPanel(nullptr);
    QVERIFY(shown(*m_view, "messagesChoose"));
}

void TestMessagesView::panelIsReplaced() {
    load({Data::order(1)});
    m_rig->store->selectOrder(QStringLiteral("1"));
    // QPointer turns null when the label is deleted, which lets the test see that the view
    // disposes of a panel it replaces.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    m_view->setConversationPanel(first);
    auto *second = new QLabel(QStringLiteral("second"));
    m_view->setConversationPanel(second);
    QCOMPARE(child<QStackedWidget>(*m_view, "messagesPane")->currentWidget(), second);
    // Polled, so the check also holds when the old panel is deleted later from the event loop.
    QTRY_VERIFY(first.isNull());
}

void TestMessagesView::wideAndNarrow() {
    load({Data::order(1)});
    QWidget *column = child(*m_view, "messagesListColumn");
    QWidget *pane = child(*m_view, "messagesPane");
    // Maps a widget into the view's coordinates, so the column and the pane compare correctly
    // whatever their parents are.
    const auto geometryIn = [this](QWidget *widget) {
        return QRect(widget->mapTo(m_view.get(), QPoint(0, 0)), widget->size());
    };

    m_host->resize(1200, 1000);
    QTRY_VERIFY(m_view->isWide());
    // QRect::right() is the last pixel inside, so a column at 0 with width 400 ends at 399 and a
    // pane starting at 400 passes. The layout settles through events after the resize, hence the
    // polling.
    QTRY_VERIFY(geometryIn(pane).left() > geometryIn(column).right());
    QCOMPARE(geometryIn(pane).top(), geometryIn(column).top());

    m_host->resize(700, 1000);
    QTRY_VERIFY(!m_view->isWide());
    // When narrow, the pane sits below the column and shares its left edge.
    QTRY_VERIFY(geometryIn(pane).top() > geometryIn(column).bottom());
    QCOMPARE(geometryIn(pane).left(), geometryIn(column).left());
}

void TestMessagesView::followsChangesInPlace() {
    QJsonArray orders;
    // Thirty cards overflow the viewport, so there is a scroll position to lose.
    for (int id = 1; id <= 30; ++id)
        orders.append(Data::order(id));
    load(orders);
    ConversationListView &list = m_view->list();
    list.setCurrentIndex(indexOf("15"));
    QTest::keyClick(&list, Qt::Key_Right);
    // Comes after the selection and the key press, because both can scroll the list; the position
    // recorded next is the one to be kept.
    list.scrollTo(indexOf("15"), QAbstractItemView::PositionAtTop);
    const int scrolled = list.verticalScrollBar()->value();
    // Guards the test itself: at 0, a list that jumped back to the top would go unnoticed.
    QVERIFY(scrolled > 0);

    // A refresh of the list, new counts that move nothing and another
    // language: the customer stays where they were.
    load(orders);
    m_view->setSummaries(Data::summaries({"30|team|0|2026-02-01T08:00:00Z"}));
    m_view->setUnread(Data::unread({}));
    m_rig->language->change(QStringLiteral("ru"));

    QCOMPARE(list.verticalScrollBar()->value(), scrolled);
    QCOMPARE(list.currentIndex(), indexOf("15"));
    // The action chosen with the Right key has to survive as well, not just the card.
    QCOMPARE(list.currentAction(), QStringLiteral("support"));
    QCOMPARE(shownText(*m_view, "headingTitle"), QStringLiteral("Сообщения"));
    QCOMPARE(shownText(*m_view, "messagesChoose"), QStringLiteral("Выберите чат, чтобы читать и отвечать."));
    QCOMPARE(m_view->model().action(list.currentIndex().row(), QStringLiteral("support")).title,
             QStringLiteral("Сообщения поддержки"));
}

void TestMessagesView::selectionMovesTheCurrentCard() {
    QJsonArray orders;
    for (int id = 1; id <= 30; ++id)
        orders.append(Data::order(id));
    load(orders);
    ConversationListView &list = m_view->list();
    // Selecting an order in the store moves the list's current card to it and scrolls until at
    // least part of the card is visible.
    m_rig->store->selectOrder(QStringLiteral("25"));
    QCOMPARE(list.currentIndex(), indexOf("25"));
    QVERIFY(list.viewport()->rect().intersects(list.visualRect(indexOf("25"))));
    QVERIFY(indexOf("25").data(ConversationListModel::SelectedRole).toBool());

    // A refresh while it stays selected leaves the current card alone.
    list.setCurrentIndex(indexOf("3"));
    load(orders);
    QCOMPARE(list.currentIndex(), indexOf("3"));
}

QTEST_MAIN(TestMessagesView)
#include "tst_messagesview.moc"
