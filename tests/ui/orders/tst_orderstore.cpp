/*
 * Runs an order store, its poller and its issue reports against an HTTP server started in the test
 * itself. init builds a fresh server, client and store; a test then usually calls seed to give the
 * store a known list through a real load, routes a path to the answer under study and awaits the
 * task that asks for it. Results are read from the store, its signals and the requests the server
 * recorded. An answer marked held stays on the server until releaseHeld, so a test can look at the
 * state while a request is still open.
 */
#include "harness/AwaitTask.h"
#include "support/ManualClock.h"
#include "support/RoutedApiServer.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/Dictionary.h"
#include "ui/i18n/Translator.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/IssueReport.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/orders/SelectedOrderPoller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;

namespace {

const QString listPath = QStringLiteral("/api/v1/client/orders");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The id is a QJsonValue so that tests can send numbers, strings, a boolean or null in its place.
// A teamSize of 2 yields "Member 0" and "Member 1"; the default of 0 sends an empty array, not a
// missing field.
QJsonObject orderJson(const QJsonValue &id, const QString &status, int teamSize = 0) {
    QJsonArray team;
    for (int i = 0; i < teamSize; ++i)
        team.append(QJsonObject{{QStringLiteral("displayName"), QStringLiteral("Member %1").arg(i)}});
    return {{QStringLiteral("id"), id},
            {QStringLiteral("wooOrderId"), 10400},
            {QStringLiteral("status"), status},
            {QStringLiteral("team"), team},
            {QStringLiteral("supportAvailable"), true}};
}

Answer listAnswer(const QJsonArray &items) {
    return {200, {}, json({{QStringLiteral("items"), items}})};
}

// A single order travels under "order", whereas the list travels under "items".
Answer orderAnswer(const QJsonObject &order) {
    return {200, {}, json({{QStringLiteral("order"), order}})};
}

// Keeps the store's order, so comparing the result checks positions as well as membership.
QStringList idsOf(const OrderStore &store) {
    QStringList ids;
    for (const ClientOrder &order : store.orders())
        ids.append(order.id);
    return ids;
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so the seven rows of
// listAnswers do not share a store. The object itself lives through the whole run.
class TestOrderStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listAnswers_data();
    void listAnswers();
    void loadingShowsAsTheLoadStarts();
    void resetDropsALateAnswer();
    void refreshReplacesButNeverAdds();
    void eventForAnUnknownOrderGoesFirst();
    void idsTravelAsOnePathSegment();
    void pollerFollowsSelectionViewAndSession();
    void issueReportText();
    void issueReportFailureKeepsTheText();
    void issueReportSendsOnceWhilePressedTwice();

private:
    void seed(const QJsonArray &items);

    std::unique_ptr<test::RoutedApiServer> m_serverOwner;
    // Plain view of m_serverOwner, valid from init until cleanup resets the owner.
    test::RoutedApiServer *m_server = nullptr;
    // Not rebuilt by init: one session store serves the clients of all the tests.
    SessionStore m_sessionStore;
    std::unique_ptr<CoreApi> m_api;
    std::unique_ptr<OrderStore> m_store;
};

// The server listens before its base URL is copied into the config, and the store comes last
// because it is constructed from *m_api. If listen fails, QVERIFY leaves init at once and Qt Test
// skips the test function.
void TestOrderStore::init() {
    m_serverOwner = std::make_unique<test::RoutedApiServer>();
    m_server = m_serverOwner.get();
    QVERIFY(m_server->listen());
    ClientConfig config;
    config.coreApiBase = m_server->baseUrl().toString();
    m_api = CoreApi::create(config, m_sessionStore);
    // The lambda is a coroutine and captures nothing. Captures would live in the closure, not in
    // the coroutine frame, and could be gone when a suspended call resumes.
    m_api->setTokenProvider(
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); });
    m_store = std::make_unique<OrderStore>(*m_api);
}

// Tears down in the reverse order of init, so the store goes before the client it was built on,
// and the client before its server.
void TestOrderStore::cleanup() {
    m_store.reset();
    m_api.reset();
    m_serverOwner.reset();
}

// Fills the store through loadAll, which costs one request to listPath; later request counts have
// to include it. The route keeps its own copy of items because it outlives this call. A failed
// QVERIFY here only leaves seed, not the test that called it.
void TestOrderStore::seed(const QJsonArray &items) {
    m_server->route(listPath, [items](const Request &) { return listAnswer(items); });
    test::awaitTask(m_store->loadAll());
    QVERIFY(m_store->reachable());
}

// The ids column is the list expected after a second load, made on a store that already holds the
// order "seed". Rows that expect kept show that a bad answer leaves the old list in place.
void TestOrderStore::listAnswers_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<bool>("reachable");
    const QStringList kept{QStringLiteral("seed")};
    // The numeric id 7 comes out as the string "7", next to an id that was a string from the
    // start.
    QTest::newRow("orders") << listAnswer({orderJson(7, QStringLiteral("PENDING")),
                                           orderJson(QStringLiteral("b"), QStringLiteral("ISSUE"))})
                            << QStringList{QStringLiteral("7"), QStringLiteral("b")} << true;
    // An id of true or null drops just that entry: of three orders sent, "3" remains and the load
    // still counts as a success.
    QTest::newRow("entries without an id are left out")
        << listAnswer({orderJson(true, QStringLiteral("PENDING")),
                       orderJson(QJsonValue(), QStringLiteral("PENDING")),
                       orderJson(3, QStringLiteral("PENDING"))})
        << QStringList{QStringLiteral("3")} << true;
    // A missing "items" is a valid empty list, while an "items" of the wrong type, as in the last
    // row, is a failure that keeps the old orders.
    QTest::newRow("absent items empty the list") << Answer{200, {}, "{}"} << QStringList{} << true;
    QTest::newRow("server error keeps the list") << Answer{500, {}, "{}"} << kept << false;
    QTest::newRow("a body that is not JSON keeps the list") << Answer{200, {}, "<html>"} << kept << false;
    QTest::newRow("a JSON list keeps the list") << Answer{200, {}, "[]"} << kept << false;
    QTest::newRow("items that are not a list keep the list")
        << Answer{200, {}, R"({"items": {"id": 1}})"} << kept << false;
}

void TestOrderStore::listAnswers() {
    QFETCH(Answer, answer);
    QFETCH(QStringList, ids);
    QFETCH(bool, reachable);

    seed({orderJson(QStringLiteral("seed"), QStringLiteral("PENDING"))});
    m_server->route(listPath, [answer](const Request &) { return answer; });
    // Created after seed has made the store reachable, so it sees the second load alone: a good
    // answer changes nothing and gives 0 signals, a bad one turns true into false and gives 1.
    QSignalSpy reachability(m_store.get(), &OrderStore::reachableChanged);
    test::awaitTask(m_store->loadAll());
    QCOMPARE(idsOf(*m_store), ids);
    QCOMPARE(m_store->reachable(), reachable);
    QVERIFY(!m_store->loading());
    QCOMPARE(reachability.count(), reachable ? 0 : 1);
}

void TestOrderStore::loadingShowsAsTheLoadStarts() {
    seed({orderJson(1, QStringLiteral("PENDING"))});
    QVERIFY(!m_store->loading());
    // Holding the answer keeps the load open, so the checks below cannot run after it has already
    // finished.
    m_server->route(listPath, [](const Request &) {
        Answer answer = listAnswer({});
        answer.held = true;
        return answer;
    });
    QSignalSpy changed(m_store.get(), &OrderStore::changed);
    auto load = m_store->loadAll();
    // Checked without returning to the event loop: loadAll must set the flag and emit changed once
    // before it first suspends.
    QVERIFY(m_store->loading());
    QCOMPARE(changed.count(), 1);
    // The seed made the first request, this load the second. Waiting for it matters, because
    // releaseHeld can only count an answer whose request has arrived.
    QTRY_COMPARE(m_server->requestsTo(listPath), 2);
    QCOMPARE(m_server->releaseHeld(), 1);
    test::awaitTask(std::move(load));
    QVERIFY(!m_store->loading());
}

void TestOrderStore::resetDropsALateAnswer() {
    m_server->route(listPath, [](const Request &) {
        Answer answer = listAnswer({orderJson(1, QStringLiteral("PENDING"))});
        answer.held = true;
        return answer;
    });
    auto load = m_store->loadAll();
    // The request must reach the server before the reset; otherwise the answer would not be a late
    // one. Without a seed the count is 1.
    QTRY_COMPARE(m_server->requestsTo(listPath), 1);
    // Another account begins.
    m_api->advanceSessionGeneration();
    m_store->resetOrders();
    QCOMPARE(m_server->releaseHeld(), 1);
    test::awaitTask(std::move(load));
    // The held answer carried order 1, yet the list stays empty. The store ends as one still
    // waiting for its first list: not reachable and loading, so the late answer must not touch
    // those flags either.
    QVERIFY(m_store->orders().isEmpty());
    QVERIFY(!m_store->reachable());
    QVERIFY(m_store->loading());
}

void TestOrderStore::refreshReplacesButNeverAdds() {
    seed({orderJson(1, QStringLiteral("PENDING")), orderJson(2, QStringLiteral("PENDING"))});
    m_server->route(listPath + QStringLiteral("/2"),
                    [](const Request &) { return orderAnswer(orderJson(2, QStringLiteral("IN_PROGRESS"))); });
    // Order 9 gets a proper answer, so its absence from the list afterwards comes from the store's
    // rule and not from a failed request.
    m_server->route(listPath + QStringLiteral("/9"),
                    [](const Request &) { return orderAnswer(orderJson(9, QStringLiteral("PENDING"))); });
    test::awaitTask(m_store->refreshOne(QStringLiteral("2")));
    // Order 2 is still at index 1, so a refresh replaces the entry where it stands.
    QCOMPARE(m_store->orders().at(1).statusCode(), QStringLiteral("IN_PROGRESS"));
    test::awaitTask(m_store->refreshOne(QStringLiteral("9")));
    QCOMPARE(idsOf(*m_store), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // A failed refresh changes nothing.
    m_server->route(listPath + QStringLiteral("/2"), [](const Request &) { return Answer{500, {}, "{}"}; });
    test::awaitTask(m_store->refreshOne(QStringLiteral("2")));
    QCOMPARE(m_store->orders().at(1).statusCode(), QStringLiteral("IN_PROGRESS"));
}

void TestOrderStore::eventForAnUnknownOrderGoesFirst() {
    seed({orderJson(1, QStringLiteral("TEAM_READY"), 1)});
    m_server->route(listPath + QStringLiteral("/1"), [](const Request &) {
        return orderAnswer(orderJson(1, QStringLiteral("IN_PROGRESS"), 2));
    });
    m_server->route(listPath + QStringLiteral("/5"),
                    [](const Request &) { return orderAnswer(orderJson(5, QStringLiteral("PENDING"))); });
    QSignalSpy applied(m_store.get(), &OrderStore::orderEventApplied);

    // The event names just a type and an id; the order's data comes from the route for /5. Here
    // the id is a number, in the second event it is a string, and both must find their order.
    test::awaitTask(m_store->applyOrderEvent(
        {{QStringLiteral("type"), QStringLiteral("order.updated")}, {QStringLiteral("serviceOrderId"), 5}}));
    QCOMPARE(idsOf(*m_store), (QStringList{QStringLiteral("5"), QStringLiteral("1")}));
    QCOMPARE(applied.count(), 1);
    // The signal's first argument is the order as it was before the event, and it is empty for an
    // order the store did not hold.
    QVERIFY(!applied.at(0).at(0).value<std::optional<ClientOrder>>().has_value());

    test::awaitTask(m_store->applyOrderEvent({{QStringLiteral("type"), QStringLiteral("assignment.updated")},
                                              {QStringLiteral("serviceOrderId"), QStringLiteral("1")}}));
    // A known order keeps its place: 1 stays second although its event is the newer one.
    QCOMPARE(idsOf(*m_store), (QStringList{QStringLiteral("5"), QStringLiteral("1")}));
    QCOMPARE(applied.count(), 2);
    const auto previous = applied.at(1).at(0).value<std::optional<ClientOrder>>();
    QVERIFY(previous.has_value());
    // The signal carries both copies, the old one with TEAM_READY and the new one with a team of
    // 2, so a receiver can tell what changed.
    QCOMPARE(previous->statusCode(), QStringLiteral("TEAM_READY"));
    QCOMPARE(applied.at(1).at(1).value<ClientOrder>().team.size(), 2);
}

void TestOrderStore::idsTravelAsOnePathSegment() {
    seed({orderJson(QStringLiteral("a/b?c"), QStringLiteral("PENDING"))});
    test::awaitTask(m_store->refreshOne(QStringLiteral("a/b?c")));
    // The raw target is compared, since a decoded path would hide the escaping. Left as they are,
    // "/" would start another path segment and "?" a query; they must travel as %2F and %3F. The
    // answer to this request plays no part.
    const Request request = m_server->requests().last();
    QCOMPARE(request.target, QByteArray("/api/v1/client/orders/a%2Fb%3Fc"));
}

void TestOrderStore::pollerFollowsSelectionViewAndSession() {
    seed({orderJson(1, QStringLiteral("IN_PROGRESS")), orderJson(2, QStringLiteral("PENDING"))});
    const QString one = listPath + QStringLiteral("/1");
    const QString two = listPath + QStringLiteral("/2");
    m_server->route(one,
                    [](const Request &) { return orderAnswer(orderJson(1, QStringLiteral("IN_PROGRESS"))); });
    m_server->route(two,
                    [](const Request &) { return orderAnswer(orderJson(2, QStringLiteral("PENDING"))); });
    test::ManualClock clock;
    // Two kinds of time are at work. The manual clock moves only through advance, so a whole
    // period passes without waiting, while each qWait(30) gives the event loop real time, six
    // times the 5 ms passed here, in which an unwanted request would show up.
    SelectedOrderPoller poller(*m_store, clock, 5ms);

    poller.setSignedIn(true);
    poller.setOrderViewShown(true);
    QTest::qWait(30);
    QCOMPARE(m_server->requestsTo(one), 0); // nothing selected

    m_store->selectOrder(QStringLiteral("1"));
    QTRY_COMPARE(m_server->requestsTo(one), 1); // at once
    QTest::qWait(30);
    QCOMPARE(m_server->requestsTo(one), 1);
    // The count stood at 1 while the clock stood still; one full period brings exactly the second
    // request.
    clock.advance(SelectedOrderPoller::period.count());
    QTRY_COMPARE(m_server->requestsTo(one), 2);

    // Another view: the rhythm stops.
    poller.setOrderViewShown(false);
    // A period that ends while the view is hidden must not cause a request.
    clock.advance(SelectedOrderPoller::period.count());
    QTest::qWait(30);
    QCOMPARE(m_server->requestsTo(one), 2);

    // Back, with another order selected: that one at once.
    m_store->selectOrder(QStringLiteral("2"));
    poller.setOrderViewShown(true);
    QTRY_COMPARE(m_server->requestsTo(two), 1);
    QCOMPARE(m_server->requestsTo(one), 2);

    // The view is still shown and order 2 still selected, so signing out alone has to stop the
    // polling.
    poller.setSignedIn(false);
    clock.advance(SelectedOrderPoller::period.count());
    QTest::qWait(30);
    QCOMPARE(m_server->requestsTo(two), 1);
    QVERIFY(!poller.polledOrder());
}

void TestOrderStore::issueReportText() {
    const Translator english(Dictionary::load(QStringLiteral("en")));
    // Details of nothing but white space are trimmed to empty and replaced by a fixed sentence.
    // The first line names the category by its translated label, not by its code.
    QCOMPARE(
        IssueReport::composeText(english, OrdersViewState::defaultCategory, QStringLiteral("  \n ")),
        QStringLiteral("[Customer support request · Service progress]\nNo additional details provided."));
    QCOMPARE(IssueReport::composeText(english, QStringLiteral("voice_connection"),
                                      QStringLiteral("  No sound \n")),
             QStringLiteral("[Customer support request · Voice / connection]\nNo sound"));
}

void TestOrderStore::issueReportFailureKeepsTheText() {
    seed({orderJson(4, QStringLiteral("IN_PROGRESS"))});
    const QString path = QStringLiteral("/api/v1/orders/4/messages");
    m_server->route(path, [](const Request &) { return Answer{500, {}, "{}"}; });
    const Translator english(Dictionary::load(QStringLiteral("en")));
    OrdersViewState state;
    IssueReport report(*m_api, state, english);
    QStringList opened;
    // Records the callback's arguments as one string, such as "4:support", so that a single
    // comparison covers the id, the channel and the number of calls.
    report.setAfterSent(
        {}, [&](const QString &id, const QString &channel) { opened << id + QLatin1Char(':') + channel; });
    state.setIssueOpen(true);
    state.setIssueDetails(QStringLiteral("The booster left"));

    test::awaitTask(report.send(m_store->orders().first()));
    // The state keeps a message key, not a finished sentence. The text, the open form and the
    // cleared sending flag together let the user try again.
    QCOMPARE(state.issueFeedback(), QStringLiteral("orders.issueSendFailed"));
    QCOMPARE(state.issueDetails(), QStringLiteral("The booster left"));
    QVERIFY(state.issueOpen());
    QVERIFY(!state.issueSending());
    QVERIFY(opened.isEmpty());
    const QJsonObject sent = QJsonDocument::fromJson(m_server->lastRequestTo(path).body).object();
    QCOMPARE(sent.value(QStringLiteral("channel")).toString(), QStringLiteral("support"));
    QCOMPARE(sent.value(QStringLiteral("message")).toString(),
             QStringLiteral("[Customer support request · Service progress]\nThe booster left"));

    // Sent on the next try: the report closes and the support chat opens.
    m_server->route(path, [](const Request &) { return Answer{201, {}, "{}"}; });
    // Nothing is typed again: the second try sends the details that the failure left in the state,
    // and success must also clear the old feedback.
    test::awaitTask(report.send(m_store->orders().first()));
    QVERIFY(state.issueFeedback().isEmpty());
    QVERIFY(state.issueDetails().isEmpty());
    QVERIFY(!state.issueOpen());
    QCOMPARE(opened, QStringList{QStringLiteral("4:support")});
}

void TestOrderStore::issueReportSendsOnceWhilePressedTwice() {
    seed({orderJson(4, QStringLiteral("IN_PROGRESS"))});
    const QString path = QStringLiteral("/api/v1/orders/4/messages");
    // With the answer held, the first report is still being sent when the second call comes.
    m_server->route(path, [](const Request &) {
        Answer answer{201, {}, "{}"};
        answer.held = true;
        return answer;
    });
    const Translator english(Dictionary::load(QStringLiteral("en")));
    OrdersViewState state;
    IssueReport report(*m_api, state, english);
    auto first = report.send(m_store->orders().first());
    auto second = report.send(m_store->orders().first());
    QTRY_COMPARE(m_server->requestsTo(path), 1);
    // One request has arrived by now; this leaves time for a wrongly sent second one before the
    // held answers are counted.
    QTest::qWait(30);
    QCOMPARE(m_server->releaseHeld(), 1);
    test::awaitTask(std::move(first));
    test::awaitTask(std::move(second));
    QCOMPARE(m_server->requestsTo(path), 1);

    // An order whose support is closed sends nothing.
    ClientOrder closed = m_store->orders().first();
    closed.supportAvailable = false;
    test::awaitTask(report.send(closed));
    QCOMPARE(m_server->requestsTo(path), 1);
}

// Provides an event loop for the network without a GUI. The moc file is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestOrderStore)
#include "tst_orderstore.moc"
