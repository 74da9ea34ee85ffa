/*
 * Checks how a list of client orders turns into model rows, with a routed local server answering
 * in place of the API. Every test gets its own rig and model: orders enter through the rig's load,
 * filter and search are set on the view state, and the result is read back as model rows and
 * roles. One test also counts the model's signals, because a view keeps its place on a row change
 * or insert but loses it on a reset.
 */
#include "OrdersTestRig.h"
#include "harness/AwaitTask.h"
#include "support/RoutedApiServer.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;

namespace {

// Single-order routes are built by appending an id, as in "/3" below.
const QString listPath = QStringLiteral("/api/v1/client/orders");

// Without an explicit number the order gets 10400 + id, so ids 1 to 3 become 10401 to 10403 and
// share the "1040" prefix that a search row relies on. Passing a string gives a text order number.
QJsonObject orderJson(int id, const QString &status, const QString &package, QJsonValue wooOrderId = {}) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("wooOrderId"), wooOrderId.isNull() ? QJsonValue(10400 + id) : wooOrderId},
            {QStringLiteral("packageName"), package},
            {QStringLiteral("status"), status},
            {QStringLiteral("createdAt"), QStringLiteral("2026-12-01T09:30:00Z")}};
}

Answer json(const QJsonObject &object) {
    return {200, {}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// Two orders are still open (1 and 3) and two are final (2 and 4), and only order 4 has a text
// number. The expected ids in shownOrders_data depend on this mix and this sequence.
QJsonArray demoOrders() {
    return {orderJson(1, QStringLiteral("IN_PROGRESS"), QStringLiteral("Rank Boost")),
            orderJson(2, QStringLiteral("COMPLETED"), QStringLiteral("Coaching Session")),
            orderJson(3, QStringLiteral("ISSUE"), QStringLiteral("Placement Matches")),
            orderJson(4, QStringLiteral("REFUNDED"), QStringLiteral("Duo Queue"), QStringLiteral("W-778"))};
}

} // namespace

class TestOrderListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around every data row too, so no filter, search or language
    // carries over from one row to the next.
    void init();
    void cleanup();
    void shownOrders_data();
    void shownOrders();
    void changesKeepRowsInPlace();
    void cardTexts();

private:
    QStringList shownIds() const;
    void load(const QJsonArray &orders);

    // Declared before the model so that it is destroyed after it; the model is built from the
    // rig's store, state and language.
    std::unique_ptr<test::OrdersTestRig> m_rig;
    std::unique_ptr<OrderListModel> m_model;
};

void TestOrderListModel::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    // On failure this returns before the model exists, and cleanup then only resets an empty
    // pointer.
    QVERIFY(m_rig->listening);
    m_model = std::make_unique<OrderListModel>(*m_rig->store, *m_rig->state, *m_rig->language);
}

void TestOrderListModel::cleanup() {
    // The model goes first, while the objects it was built from still exist.
    m_model.reset();
    m_rig.reset();
}

void TestOrderListModel::load(const QJsonArray &orders) {
    m_rig->load(orders);
}

// Reads ids from top to bottom, so comparing the result checks the row order as well as which
// orders are shown.
QStringList TestOrderListModel::shownIds() const {
    QStringList ids;
    for (int row = 0; row < m_model->rowCount(); ++row)
        ids.append(m_model->index(row).data(OrderListModel::OrderIdRole).toString());
    return ids;
}

void TestOrderListModel::shownOrders_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("ids");
    const QString en = QStringLiteral("en");
    QTest::newRow("all") << en << "all"
                         << "" << QStringList{"1", "2", "3", "4"};
    // ISSUE is not a final status, so order 3 stays next to the running order 1.
    QTest::newRow("active keeps issue orders") << en << "active"
                                               << "" << QStringList{"1", "3"};
    // REFUNDED counts as completed here, not just COMPLETED.
    QTest::newRow("completed holds the final ones") << en << "completed"
                                                    << "" << QStringList{"2", "4"};
    QTest::newRow("spaces only match everything") << en << "active"
                                                  << "   " << QStringList{"1", "3"};
    // The leading space must be dropped before matching; "1040" is then found in 10401, 10402 and
    // 10403 but not in W-778.
    QTest::newRow("part of an order number") << en << "all"
                                             << " 1040" << QStringList{"1", "2", "3"};
    QTest::newRow("a text order number in any case") << en << "all"
                                                     << "w-77" << QStringList{"4"};
    QTest::newRow("package name in any case") << en << "all"
                                              << "COACHING" << QStringList{"2"};
    QTest::newRow("shown status label") << en << "all"
                                        << "issue in rev" << QStringList{"3"};
    // Order 1 matches "boost" but is in progress, so the completed filter removes it and nothing
    // is left.
    QTest::newRow("filter and search together") << en << "completed"
                                                << "boost" << QStringList{};
    // The upper-case Cyrillic text can only match if the search uses the Russian label and ignores
    // case beyond ASCII.
    QTest::newRow("status label in the language shown") << QStringLiteral("ru") << "all"
                                                        << "ВЫПОЛНЯ" << QStringList{"1"};
    // The label reads "In progress" with a space, so the underscore finds nothing.
    QTest::newRow("the status code is not searched") << en << "all"
                                                     << "in_progress" << QStringList{};
}

void TestOrderListModel::shownOrders() {
    QFETCH(QString, language);
    QFETCH(QString, filter);
    QFETCH(QString, search);
    QFETCH(QStringList, ids);
    m_rig->language->change(language);
    load(demoOrders());
    // Filter and search are set after loading, so they must act on rows already in the model.
    m_rig->state->setFilter(filter);
    m_rig->state->setSearch(search);
    QCOMPARE(shownIds(), ids);
}

void TestOrderListModel::changesKeepRowsInPlace() {
    load(demoOrders());
    // The spies start after the first load, so its signals are not counted.
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

    // One order changes: its row changes, nothing else.
    m_rig->server->route(listPath + QStringLiteral("/3"), [](const Request &) {
        return json({{QStringLiteral("order"),
                      orderJson(3, QStringLiteral("AFTER_SALES"), QStringLiteral("Placement Matches"))}});
    });
    test::awaitTask(m_rig->store->refreshOne(QStringLiteral("3")));
    QCOMPARE(changed.count(), 1);
    // Argument 0 of dataChanged is the top-left index; order 3 sits in row 2.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    QCOMPARE(reset.count(), 0);

    // A new order from a live event: one row inserted at the top.
    m_rig->server->route(listPath + QStringLiteral("/9"), [](const Request &) {
        return json(
            {{QStringLiteral("order"), orderJson(9, QStringLiteral("PENDING"), QStringLiteral("New"))}});
    });
    // The event carries just the id, so the status and package come from the "/9" route above.
    test::awaitTask(m_rig->store->applyOrderEvent({{QStringLiteral("serviceOrderId"), 9}}));
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(shownIds(), (QStringList{"9", "1", "2", "3", "4"}));
    QCOMPARE(reset.count(), 0);

    // A full load of a different set resets.
    load({orderJson(5, QStringLiteral("PENDING"), QStringLiteral("Other"))});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(shownIds(), QStringList{"5"});
}

void TestOrderListModel::cardTexts() {
    QJsonObject order = orderJson(1, QStringLiteral("IN_PROGRESS"), QStringLiteral("Rank Boost"));
    QJsonObject unassigned = orderJson(2, QStringLiteral("DISPATCHING"), QStringLiteral("Coaching"));
    order.insert(QStringLiteral("team"),
                 QJsonArray{QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Mika")}},
                            QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Jun")}}});
    load({order, unassigned});
    // The counter is asked by order id: 150 must be shown capped as "99+", and 0 as no text at
    // all.
    m_model->setUnreadCounter([](const QString &id) { return id == QLatin1String("1") ? 150 : 0; });

    const QModelIndex first = m_model->index(0);
    QCOMPARE(first.data(OrderListModel::OrderNumberRole).toString(), QStringLiteral("ORDER #10401"));
    QCOMPARE(first.data(OrderListModel::StatusTextRole).toString(), QStringLiteral("In progress"));
    QCOMPARE(first.data(OrderListModel::StatusClassRole).toString(), QStringLiteral("status-in_progress"));
    // With two team members, the first one listed is shown.
    QCOMPARE(first.data(OrderListModel::AssigneeRole).toString(), QStringLiteral("Mika"));
    QCOMPARE(first.data(OrderListModel::UnreadTextRole).toString(), QStringLiteral("99+"));
    QCOMPARE(first.data(OrderListModel::DetailsTextRole).toString(), QStringLiteral("View Details"));
    // Only the presence of a date text is checked, not its format.
    QVERIFY(!first.data(OrderListModel::CreatedRole).toString().isEmpty());
    QVERIFY(first.data(Qt::AccessibleTextRole)
                .toString()
                .startsWith(QStringLiteral("ORDER #10401, Rank Boost, In progress")));

    const QModelIndex second = m_model->index(1);
    // Order 2 was loaded without a team, so a placeholder takes the assignee's place.
    QCOMPARE(second.data(OrderListModel::AssigneeRole).toString(), QStringLiteral("Awaiting assignment"));
    QCOMPARE(second.data(OrderListModel::UnreadTextRole).toString(), QString());
}

// Runs with an event loop but without a GUI application. The moc include after it is needed
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestOrderListModel)
#include "tst_orderlistmodel.moc"
