/*
 * Shows the orders view in a real widget window and checks the texts, buttons and input it offers.
 * init builds a rig and places the view over the rig's store, state and language. A test then
 * shapes an order as JSON, loads it through the rig, selects it with show and finds the widgets of
 * the detail view by object name, so those names are part of what is tested.
 */
#include "OrdersTestRig.h"
#include "harness/AwaitTask.h"
#include "support/RoutedApiServer.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderDetailView.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersView.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;

namespace {

const QString listPath = QStringLiteral("/api/v1/client/orders");

QJsonObject item(const QString &name, const QString &unit, double quantity) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("billingUnit"), unit},
            {QStringLiteral("quantity"), quantity}};
}

// A complete order that tests alter one field at a time. The numbers follow from the id: order 1
// has wooOrderId 10401 and the name "Package 1". There is no "team" and no "serviceDetails", which
// some tests rely on.
QJsonObject order(int id, const QString &status) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("wooOrderId"), 10400 + id},
            {QStringLiteral("packageName"), QStringLiteral("Package %1").arg(id)},
            {QStringLiteral("status"), status},
            {QStringLiteral("createdAt"), QStringLiteral("2026-12-01T09:30:00Z")},
            {QStringLiteral("requiredWorkers"), 2},
            {QStringLiteral("total"), 49.5},
            {QStringLiteral("currency"), QStringLiteral("USD")},
            {QStringLiteral("supportAvailable"), true}};
}

Answer json(const QJsonObject &object) {
    return {200, {}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// findChild searches all levels below root and returns null when no widget has both this name and
// this type.
template <typename T = QWidget> T *child(const QWidget &root, const char *name) {
    return root.findChild<T *>(QString::fromLatin1(name));
}

// A missing label, a hidden one and an empty one all give an empty string, so isEmpty means
// "nothing to read here". isVisibleTo asks whether the label would show if root did, which makes
// the result independent of root's own visibility.
QString shownText(const QWidget &root, const char *name) {
    auto *label = child<QLabel>(root, name);
    return label && label->isVisibleTo(&root) ? label->text() : QString();
}

} // namespace

class TestOrdersView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init, so the theme is in place when the first view is built.
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();

    void staffingNotice_data();
    void staffingNotice();
    void itemLines_data();
    void itemLines();
    void emptyTeam();
    void unreadCounts();
    void pollKeepsTypedText();
    void currencyTheFormatterRejects();
    void chineseRequirements();

private:
    void load(const QJsonArray &orders);
    void show(int id);

    // Declared before m_view because the view is built on objects the rig owns; members are
    // destroyed in reverse order, so the view goes first.
    std::unique_ptr<test::OrdersTestRig> m_rig;
    std::unique_ptr<OrdersView> m_view;
};

// The view has to be shown, not just built: show(int) below checks isVisible, which is false for a
// child of a hidden window.
void TestOrdersView::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    QVERIFY(m_rig->listening);
    m_view = std::make_unique<OrdersView>(*m_rig->store, *m_rig->state, *m_rig->language);
    m_view->resize(900, 1400);
    m_view->show();
}

void TestOrdersView::cleanup() {
    m_view.reset();
    m_rig.reset();
}

void TestOrdersView::load(const QJsonArray &orders) {
    m_rig->load(orders);
}

// Expects the order to be loaded already. No event loop runs between the two lines, so the detail
// view must appear within selectOrder itself.
void TestOrdersView::show(int id) {
    m_rig->store->selectOrder(QString::number(id));
    QVERIFY(m_view->detail().isVisible());
}

// The values 1 and 3 count as a settled team size. 0, 4, the fraction 1.5 and a missing field
// bring up the notice.
void TestOrdersView::staffingNotice_data() {
    QTest::addColumn<QJsonValue>("required");
    QTest::addColumn<bool>("notice");
    QTest::newRow("0") << QJsonValue(0) << true;
    QTest::newRow("1") << QJsonValue(1) << false;
    QTest::newRow("3") << QJsonValue(3) << false;
    QTest::newRow("4") << QJsonValue(4) << true;
    QTest::newRow("1.5") << QJsonValue(1.5) << true;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
}

void TestOrdersView::staffingNotice() {
    QFETCH(QJsonValue, required);
    QFETCH(bool, notice);
    QJsonObject subject = order(1, QStringLiteral("DISPATCHING"));
    // Undefined stands for "absent". The base order already has requiredWorkers 2, so the field
    // must be removed for that row, not merely left alone.
    if (required.isUndefined())
        subject.remove(QStringLiteral("requiredWorkers"));
    else
        subject.insert(QStringLiteral("requiredWorkers"), required);
    load({subject});
    show(1);
    QCOMPARE(!shownText(m_view->detail(), "serviceRequirementsStaffing").isEmpty(), notice);
    if (notice)
        QCOMPARE(shownText(m_view->detail(), "serviceRequirementsStaffing"),
                 QStringLiteral(
                     "The team size is awaiting confirmation. Dispatch and service start are paused until "
                     "an administrator confirms it."));
}

// With "person_hour" the quantity is worded as booked hours, singular for 1 and plural for 2, and
// the hourly note appears. With "order" it becomes "× 2" and the note stays away.
void TestOrdersView::itemLines_data() {
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hourlyNote");
    QTest::newRow("one hour") << item(QStringLiteral("Duo Companion"), QStringLiteral("person_hour"), 1)
                              << QStringLiteral("Duo Companion 1 booked hour · per player") << true;
    QTest::newRow("two hours") << item(QStringLiteral("Duo Companion"), QStringLiteral("person_hour"), 2)
                               << QStringLiteral("Duo Companion 2 booked hours · per player") << true;
    QTest::newRow("per order") << item(QStringLiteral("Rank Boost"), QStringLiteral("order"), 2)
                               << QStringLiteral("Rank Boost × 2") << false;
}

void TestOrdersView::itemLines() {
    QFETCH(QJsonObject, item);
    QFETCH(QString, line);
    QFETCH(bool, hourlyNote);
    QJsonObject subject = order(1, QStringLiteral("IN_PROGRESS"));
    // The details carry a game id and one item but no instructions, which is why the note below
    // must show its placeholder.
    subject.insert(QStringLiteral("serviceDetails"),
                   QJsonObject{{QStringLiteral("gameId"), QStringLiteral("Player#123")},
                               {QStringLiteral("items"), QJsonArray{item}}});
    load({subject});
    show(1);
    QCOMPARE(shownText(m_view->detail(), "serviceRequirementsItem0"), line);
    QCOMPARE(shownText(m_view->detail(), "serviceRequirementsGameId"), QStringLiteral("Player#123"));
    QCOMPARE(shownText(m_view->detail(), "serviceRequirementsNote"),
             QStringLiteral("No instructions supplied"));
    QCOMPARE(!shownText(m_view->detail(), "serviceRequirementsHourlyPricing").isEmpty(), hourlyNote);
}

void TestOrdersView::emptyTeam() {
    QJsonObject subject = order(1, QStringLiteral("DISPATCHING"));
    subject.insert(QStringLiteral("teamChatWritable"), true);
    load({subject});
    // The list row is read before anything is selected, as it has its own wording for an empty
    // team.
    QCOMPARE(m_view->model().index(0).data(OrderListModel::AssigneeRole).toString(),
             QStringLiteral("Awaiting assignment"));
    show(1);
    QCOMPARE(shownText(m_view->detail(), "orderTeamArranged"),
             QStringLiteral("Your team is being arranged."));
    // The two buttons follow different rules: the writable team chat enables messaging although
    // nobody is assigned yet, while the channel button stays disabled.
    QVERIFY(child<QPushButton>(m_view->detail(), "orderMessageTeam")->isEnabled());
    QVERIFY(!child<QPushButton>(m_view->detail(), "orderTeamChannel")->isEnabled());
}

void TestOrdersView::unreadCounts() {
    load({order(1, QStringLiteral("IN_PROGRESS"))});
    // Set after the order is loaded, so the model has to apply the counter to rows it already has.
    m_view->setUnreadCounter([](const QString &) { return 150; });
    // The list and the detail view have separate counters and formats: 150 is cut to "99+" in the
    // list but shown in full beside the team channel. A count of 0, as for support, shows no text
    // at all.
    m_view->detail().setUnreadCounter(
        [](const QString &, const QString &channel) { return channel == QLatin1String("team") ? 150 : 0; });
    QCOMPARE(m_view->model().index(0).data(OrderListModel::UnreadTextRole).toString(), QStringLiteral("99+"));
    show(1);
    QCOMPARE(shownText(m_view->detail(), "orderTeamUnread"), QStringLiteral("150"));
    QVERIFY(shownText(m_view->detail(), "orderSupportUnread").isEmpty());
}

void TestOrdersView::pollKeepsTypedText() {
    load({order(1, QStringLiteral("IN_PROGRESS"))});
    show(1);
    child<QPushButton>(m_view->detail(), "orderReportIssue")->click();
    // This pointer is kept across the refresh below, to tell the same editor from a rebuilt one.
    auto *details = child<QPlainTextEdit>(m_view->detail(), "issueDetails");
    QVERIFY(details && details->isVisible());
    details->setFocus();
    QTest::keyClicks(details, QStringLiteral("The booster left early"));
    QCOMPARE(m_rig->state->issueDetails(), QStringLiteral("The booster left early"));

    // A poll brings a new copy of the order.
    QJsonObject moved = order(1, QStringLiteral("TARGET_REACHED"));
    moved.insert(QStringLiteral("progressPercent"), 80);
    m_rig->server->route(listPath + QStringLiteral("/1"), [moved](const Request &) {
        return json({{QStringLiteral("order"), moved}});
    });
    test::awaitTask(m_rig->store->refreshOne(QStringLiteral("1")));
    // Proves that the new copy has reached the detail view; without it the checks on the editor
    // could pass because nothing was updated.
    QCOMPARE(shownText(m_view->detail(), "orderStatus"), QStringLiteral("Target reached"));
    // Comparing pointers matters, since a new editor filled with the old text would still lose the
    // cursor and the focus.
    QCOMPARE(child<QPlainTextEdit>(m_view->detail(), "issueDetails"), details);
    QCOMPARE(details->toPlainText(), QStringLiteral("The booster left early"));
    QCOMPARE(details->textCursor().position(), int(details->toPlainText().size()));
    // Focus is demanded only when the window is active, because a platform may leave a test window
    // inactive and hasFocus is false there.
    QVERIFY(details->hasFocus() || QApplication::focusWidget() == details || !m_view->isActiveWindow());

    // Pasting past the limit keeps the first 1000 characters.
    details->selectAll();
    // With everything selected, the insert replaces the 22 typed characters, so all 1200 arrive in
    // one change. The editor and the state must be cut to the same limit.
    details->insertPlainText(QString(1200, QLatin1Char('x')));
    QCOMPARE(details->toPlainText().size(), OrdersViewState::maxDetailsLength);
    QCOMPARE(m_rig->state->issueDetails().size(), OrdersViewState::maxDetailsLength);
}

void TestOrdersView::currencyTheFormatterRejects() {
    QJsonObject subject = order(1, QStringLiteral("IN_PROGRESS"));
    // "POINTS" is not a three-letter currency code. The amount falls back to the code followed by
    // the number with two decimals, so 12.5 reads "POINTS 12.50".
    subject.insert(QStringLiteral("currency"), QStringLiteral("POINTS"));
    subject.insert(QStringLiteral("total"), 12.5);
    load({subject});
    show(1);
    QCOMPARE(shownText(m_view->detail(), "orderFactValue0"), QStringLiteral("POINTS 12.50"));
}

void TestOrdersView::chineseRequirements() {
    // The view was built in init, so it has to follow a language change made afterwards. With no
    // serviceDetails in the order, the game id shows its translated placeholder.
    m_rig->language->change(QStringLiteral("zh-TW"));
    QJsonObject subject = order(1, QStringLiteral("IN_PROGRESS"));
    subject.insert(QStringLiteral("requiredWorkers"), 0);
    load({subject});
    show(1);
    QCOMPARE(shownText(m_view->detail(), "serviceRequirementsHeading"), QStringLiteral("服务需求"));
    QCOMPARE(shownText(m_view->detail(), "serviceRequirementsGameId"),
             QStringLiteral("尚未提供。请联系客服确认。"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestOrdersView)
#include "tst_ordersview.moc"
