/*
 * Starts the development server through a harness and talks to it as a client would, over HTTP and
 * WebSocket, to check realtime tickets, event delivery and the order endpoints. Before each test,
 * init loads a fixture and signs in two accounts; a test trades an access token for a ticket,
 * opens a socket with it and then triggers events through the /dev endpoints. The first message on
 * an open socket is realtime.ready, so message counts start at one. To show that an event was not
 * sent, a test emits a marker afterwards and looks at what came before it. Time moves only when a
 * test advances the manual clock, which is how tokens and tickets expire.
 */
#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"
#include "LiveSockets.h"
#include "OrderBook.h"
#include "PasswordHash.h"
#include "RealtimeHub.h"
#include "support/ManualClock.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

namespace {

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The hash is made from the plain password when the fixture is built, so tests can sign in with
// the same text they pass here. The id doubles as the display name.
QJsonObject account(const char *id, const char *username, const char *password) {
    return {
        {"id", id},           {"username", username}, {"displayName", QString::fromLatin1(id)},
        {"role", "customer"}, {"status", "active"},   {"passwordHash", PasswordHash::create(password, 1000)}};
}

// Ann owns every order; Bob is signed in too but owns none. One order has a
// numeric id, as a core API may send, and one a status off the demo path.
QByteArray fixture() {
    // Several tests count on these values. so_1 needs two workers and starts at PENDING, so it can
    // walk the whole progression; 77 is one step short of COMPLETED, so it can advance; so_3 is
    // CANCELLED and cannot. The order of the array is also the order the list endpoint is expected
    // to return.
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders", QJsonArray{QJsonObject{{"id", "so_1"},
                                          {"status", "PENDING"},
                                          {"requiredWorkers", 2},
                                          {"team", QJsonArray{}},
                                          {"progressPercent", 0},
                                          {"updatedAt", "2025-01-01T00:00:00Z"}},
                              QJsonObject{{"id", 77}, {"status", "AWAITING_CONFIRMATION"}},
                              QJsonObject{{"id", "so_3"}, {"status", "CANCELLED"}}}},
        {"voice", QJsonObject{{"signerConfigured", true}, {"coordinatorConfigured", true}}},
        {"auth", QJsonObject{{"accounts", QJsonArray{account("acct_ann", "ann@quolm.test", "ann-secret"),
                                                     account("acct_bob", "bob@quolm.test", "bob-secret")}}}},
    });
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named with _data fills the table
// for the test of the same name. init and cleanup run around every row of a table, so rows do not
// share a server state.
class TstDevRealtime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void ticketNeedsLiveAccessToken_data();
    void ticketNeedsLiveAccessToken();
    void ticketOpensExactlyOneSocket();
    void refusedTickets_data();
    void refusedTickets();

    void emitReachesOpenSocketsWithAnId();
    void eventsForAnotherAccountStayAway();
    void emitRefusesBadBodies_data();
    void emitRefusesBadBodies();
    void dropAndResetCloseSockets();
    void socketClosedByClientIsForgotten();

    void ordersEndpoints_data();
    void ordersEndpoints();
    void advancePublishesOrderUpdated();
    void advanceWalksTheDemoProgression();
    void advanceRefused_data();
    void advanceRefused();
    void demoFixtureServesRealisticOrders();

private:
    // The harness's client sends no headers of its own; these calls carry a
    // bearer token when one is given.
    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QByteArray &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body);
    }
    // Reads the server's own counts of sockets and tickets, so a test can check what the server
    // holds and not just what the client saw.
    QJsonObject realtimeStatus() { return m_harness.send("GET", QStringLiteral("/dev/realtime")).json(); }
    // Asks the server to send an event. The answer holds the event's id and, under "delivered",
    // the number of sockets it went to.
    HttpAnswer emitEvent(const QJsonObject &event) {
        return m_harness.send("POST", QStringLiteral("/dev/realtime/emit"), compact(event));
    }

    DevServerHarness m_harness;
    quolm::test::ManualClock m_clock;
    // Built from m_harness, so it has to stay declared after it: members are initialised in the
    // order they are declared and destroyed in reverse.
    quolm::test::LiveSockets m_live{m_harness};
    // Access tokens of the two signed-in accounts, filled in by init before each test.
    QString m_ann;
    QString m_bob;
};

void TstDevRealtime::init() {
    // If this check fails, Qt Test skips the test body and reports the harness's error text.
    QString error;
    QVERIFY2(m_harness.startSignedIn(fixture(), m_clock, &m_ann, &m_bob, &error), qPrintable(error));
}

void TstDevRealtime::cleanup() {
    // The client sockets go first, while the harness they were opened through is still running.
    m_live.clear();
    m_harness.reset();
}

// --- Tickets and sockets ---------------------------------------------------

void TstDevRealtime::ticketNeedsLiveAccessToken_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("no Authorization") << "none";
    QTest::newRow("unknown token") << "unknown";
    QTest::newRow("expired token") << "expired";
    QTest::newRow("signed out") << "revoked";
    QTest::newRow("refresh token as bearer") << "refresh";
}

// Starts with Ann's valid token and then either swaps it for another or makes the server stop
// accepting it. Each way must end in the same 401, and no ticket may be issued.
void TstDevRealtime::ticketNeedsLiveAccessToken() {
    QFETCH(QString, how);
    QString token = m_ann;
    if (how == QLatin1String("none")) {
        token = QString();
    } else if (how == QLatin1String("unknown")) {
        token = QStringLiteral("qat_made-up");
    } else if (how == QLatin1String("expired")) {
        // The token text stays the same; only the clock moves. 900,000 ms is 15 minutes, by which
        // time the token from init must have expired.
        m_clock.advance(900'000);
    } else if (how == QLatin1String("revoked")) {
        // The logout has to succeed first, or the 401 below would say nothing about signed-out
        // tokens.
        QCOMPARE(call("POST", QStringLiteral("/api/v1/auth/logout"), m_ann, "{}").status, 200);
    } else {
        // A refresh token is a real credential of Ann's, but it must not work where an access
        // token is asked for. This branch also takes any row whose name is not matched above.
        token = m_harness
                    .send("POST", QStringLiteral("/api/v1/auth/password"),
                          R"({"username":"ann@quolm.test","password":"ann-secret","clientType":"raruri"})")
                    .json()["refreshToken"]
                    .toString();
    }
    const HttpAnswer answer = call("POST", QStringLiteral("/api/v1/realtime/ticket"), token);
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("AUTH_REQUIRED"));
    // A refused request must not be counted as an issued ticket.
    QCOMPARE(realtimeStatus()["ticketsIssued"].toInt(), 0);
}

void TstDevRealtime::ticketOpensExactlyOneSocket() {
    const QString ticket = m_harness.realtimeTicket(m_ann);
    QVERIFY(ticket.size() >= 20);
    // This second ticket differs from the first and is never used. It is the one that
    // ticketsUnused counts further down.
    QVERIFY(m_harness.realtimeTicket(m_ann) != ticket);

    LiveSocket *first = m_live.connectWith(ticket);
    // There is no waiting here, so the test relies on connectWith returning only once the socket
    // is ready or closed.
    QVERIFY(first->open());
    QCOMPARE(first->messages.size(), 1);
    const QJsonObject ready = first->messages.first();
    QCOMPARE(ready["type"].toString(), QStringLiteral("realtime.ready"));
    QVERIFY(!ready["id"].toString().isEmpty());

    // Using the ticket again must close the new socket with a policy violation and no ready
    // message, while the first socket stays open.
    LiveSocket *second = m_live.connectWith(ticket);
    QVERIFY(second->closed);
    QCOMPARE(second->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(second->messages.isEmpty());

    const QJsonObject status = realtimeStatus();
    QCOMPARE(status["sockets"].toInt(), 1);
    // Maps each account id to its number of open sockets. The extra parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    QCOMPARE(status["accounts"].toObject(), (QJsonObject{{"acct_ann", 1}}));
    // Two tickets were issued and one was spent by the first socket, which leaves one. The refused
    // second attempt changes neither count.
    QCOMPARE(status["ticketsIssued"].toInt(), 2);
    QCOMPARE(status["ticketsUnused"].toInt(), 1);

    // Every socket gets a ready message of its own id.
    LiveSocket *third = m_live.connectAs(m_ann);
    QVERIFY(third);
    QVERIFY(third->messages.first()["id"] != ready["id"]);
}

void TstDevRealtime::refusedTickets_data() {
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<bool>("accepted");

    // A null ticket stands for the one the test has just issued. These two rows fix the boundary:
    // one millisecond before the lifetime ends the ticket still works, and at exactly the lifetime
    // it does not.
    QTest::newRow("just in time") << QString() << RealtimeHub::defaultTicketLifetimeMs - 1 << true;
    QTest::newRow("expired") << QString() << RealtimeHub::defaultTicketLifetimeMs << false;
    // The zeros are cast because the type of a value in a row must match its column exactly.
    QTest::newRow("unknown") << QStringLiteral("rtk_guessed") << qint64(0) << false;
    QTest::newRow("empty") << QStringLiteral("") << qint64(0) << false;
    QTest::newRow("no ticket at all") << QStringLiteral("<none>") << qint64(0) << false;
}

void TstDevRealtime::refusedTickets() {
    QFETCH(QString, ticket);
    QFETCH(qint64, waitMs);
    QFETCH(bool, accepted);
    const QString issued = m_harness.realtimeTicket(m_ann);
    // This has to test for null and not for empty: the "empty" row holds a string that is not
    // null, and with isEmpty it would be replaced by the valid ticket.
    if (ticket.isNull())
        ticket = issued;
    else if (ticket == QLatin1String("<none>"))
        ticket = QString();
    // The clock moves after the ticket is issued and before it is used, so waitMs is the ticket's
    // age when the socket connects.
    m_clock.advance(waitMs);

    LiveSocket *live = m_live.connectWith(ticket);
    QCOMPARE(live->open(), accepted);
    QCOMPARE(live->received(QStringLiteral("realtime.ready")), accepted);
    if (!accepted)
        QCOMPARE(live->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // The server must not keep a refused socket in its count either.
    QCOMPARE(realtimeStatus()["sockets"].toInt(), accepted ? 1 : 0);
}

// --- Events ------------------------------------------------------------------

void TstDevRealtime::emitReachesOpenSocketsWithAnId() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);

    const HttpAnswer answer =
        emitEvent({{"type", "message.created"}, {"serviceOrderId", "so_1"}, {"channel", "team"}});
    QCOMPARE(answer.status, 200);
    // The event names no account, so it goes to every open socket. Bob gets it too, although so_1
    // is Ann's order.
    QCOMPARE(answer.json()["delivered"].toInt(), 2);
    // The HTTP answer can arrive before the socket messages do, so these checks run the event loop
    // and retry. Two messages are the ready message and this event.
    QTRY_COMPARE(ann->messages.size(), 2);
    QTRY_COMPARE(bob->messages.size(), 2);
    const QJsonObject event = ann->messages.last();
    QCOMPARE(event, bob->messages.last());
    QCOMPARE(event["type"].toString(), QStringLiteral("message.created"));
    QCOMPARE(event["serviceOrderId"].toString(), QStringLiteral("so_1"));
    QCOMPARE(event["channel"].toString(), QStringLiteral("team"));
    QVERIFY(!event["id"].toString().isEmpty());
    QCOMPARE(event["id"], answer.json()["id"]);
    QVERIFY(event["id"] != ann->messages.first()["id"]);

    // A second event gets a new id; an id the caller chose is kept, so a
    // test can repeat one on purpose.
    QVERIFY(emitEvent({{"type", "support.updated"}}).json()["id"] != event["id"]);
    QCOMPARE(emitEvent({{"type", "order.updated"}, {"id", 41}}).json()["id"].toInt(), 41);
    // Four messages: ready, message.created, support.updated and order.updated. The last one has
    // the id 41 chosen above, still a number.
    QTRY_COMPARE(ann->messages.size(), 4);
    QCOMPARE(ann->messages.last()["id"].toInt(), 41);
}

void TstDevRealtime::eventsForAnotherAccountStayAway() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    LiveSocket *bobAgain = m_live.connectAs(m_bob);
    QVERIFY(ann && bob && bobAgain);

    // An event with an account goes to every socket of that account, so Bob's two sockets give a
    // count of 2.
    const HttpAnswer answer = emitEvent({{"type", "assignment.updated"}, {"account", "acct_bob"}});
    QCOMPARE(answer.json()["delivered"].toInt(), 2);
    // Events arrive in order: once Ann has the broadcast sent after it, the
    // addressed event would have come first if it had been sent to her.
    QCOMPARE(emitEvent({{"type", "marker"}}).json()["delivered"].toInt(), 3);
    QTRY_VERIFY(ann->received(QStringLiteral("marker")));
    QVERIFY(!ann->received(QStringLiteral("assignment.updated")));
    QTRY_VERIFY(bob->received(QStringLiteral("marker")));
    QTRY_VERIFY(bobAgain->received(QStringLiteral("marker")));
    for (const LiveSocket *live : {bob, bobAgain}) {
        QVERIFY(live->received(QStringLiteral("assignment.updated")));
        // Index 0 is the ready message and index 1 the addressed event. The account only steers
        // delivery and is taken out of what the client receives.
        QVERIFY(!live->messages.at(1).contains(QLatin1String("account")));
    }
    // An account with no open socket is not given to anyone else; the event reaches nobody.
    QCOMPARE(emitEvent({{"type", "x"}, {"account", "acct_nobody"}}).json()["delivered"].toInt(), 0);
}

void TstDevRealtime::emitRefusesBadBodies_data() {
    QTest::addColumn<QByteArray>("body");
    // Each row breaks one rule: the body must be JSON, type must be a non-empty string, account
    // must not be empty if given, and id must not be an object. A number is fine as an id, as 41
    // is in the emit test above.
    QTest::newRow("not JSON") << QByteArray("type=x");
    QTest::newRow("no type") << QByteArray(R"({"serviceOrderId":"so_1"})");
    QTest::newRow("empty type") << QByteArray(R"({"type":""})");
    QTest::newRow("type not a string") << QByteArray(R"({"type":5})");
    QTest::newRow("empty account") << QByteArray(R"({"type":"x","account":""})");
    QTest::newRow("id an object") << QByteArray(R"({"type":"x","id":{}})");
}

void TstDevRealtime::emitRefusesBadBodies() {
    QFETCH(QByteArray, body);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/realtime/emit"), body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    emitEvent({{"type", "marker"}});
    QTRY_VERIFY(ann->received(QStringLiteral("marker")));
    // Just the ready message and the marker. Anything sent for the refused body would have arrived
    // before the marker and made this three.
    QCOMPARE(ann->messages.size(), 2);
}

void TstDevRealtime::dropAndResetCloseSockets() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);

    // A drop closes the sockets of all accounts but does not sign anyone out: Ann's old token
    // still gets a ticket below.
    const HttpAnswer dropped = m_harness.send("POST", QStringLiteral("/dev/realtime/drop"), "{}");
    QCOMPARE(dropped.status, 200);
    QCOMPARE(dropped.json()["closed"].toInt(), 2);
    QTRY_VERIFY(ann->closed);
    QTRY_VERIFY(bob->closed);
    QCOMPARE(realtimeStatus()["sockets"].toInt(), 0);
    QCOMPARE(emitEvent({{"type", "x"}}).json()["delivered"].toInt(), 0);

    // A new ticket opens a new socket; a reset ends it and every ticket.
    LiveSocket *again = m_live.connectAs(m_ann);
    QVERIFY(again);
    // Taken before the reset and left unspent, so that the last check can show a reset also ends
    // tickets that were never used.
    const QString unused = m_harness.realtimeTicket(m_ann);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    QTRY_VERIFY(again->closed);
    const QJsonObject status = realtimeStatus();
    QCOMPARE(status["sockets"].toInt(), 0);
    // A reset starts the count again, so the tickets issued earlier in this test no longer show.
    QCOMPARE(status["ticketsIssued"].toInt(), 0);
    QVERIFY(m_live.connectWith(unused)->closed);
}

void TstDevRealtime::socketClosedByClientIsForgotten() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    ann->socket.close();
    // The macro evaluates its expression again on each try, so it keeps asking the server until it
    // has noticed that the client closed the socket.
    QTRY_COMPARE(realtimeStatus()["sockets"].toInt(), 0);
    QCOMPARE(emitEvent({{"type", "x"}}).json()["delivered"].toInt(), 0);
}

// --- Orders ------------------------------------------------------------------

void TstDevRealtime::ordersEndpoints_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer"); // the error code, or what the answer holds

    const QString list = QStringLiteral("/api/v1/client/orders");
    // For a list, the expected answer is the ids joined by commas in fixture order. Bob owns no
    // orders, so he gets a 200 with an empty list and not an error.
    QTest::newRow("owner's list") << "ann" << list << true << 200 << "so_1,77,so_3";
    QTest::newRow("another account's list") << "bob" << list << true << 200 << "";
    QTest::newRow("one order") << "ann" << list + "/so_1" << true << 200 << "so_1";
    QTest::newRow("numeric id") << "ann" << list + "/77" << true << 200 << "77";
    QTest::newRow("unknown order") << "ann" << list + "/so_404" << true << 404 << "ORDER_NOT_FOUND";
    // Bob gets the same answer as for an id that does not exist, so he cannot tell that the order
    // is there.
    QTest::newRow("another account's order") << "bob" << list + "/so_1" << true << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("list without token") << "" << list << true << 401 << "AUTH_REQUIRED";
    QTest::newRow("order without token") << "" << list + "/so_1" << true << 401 << "AUTH_REQUIRED";
    QTest::newRow("list, service down") << "ann" << list << false << 503 << "SERVICE_UNAVAILABLE";
    QTest::newRow("order, service down") << "ann" << list + "/so_1" << false << 503 << "SERVICE_UNAVAILABLE";
}

void TstDevRealtime::ordersEndpoints() {
    QFETCH(QString, who);
    QFETCH(QString, path);
    QFETCH(bool, available);
    QFETCH(int, status);
    QFETCH(QString, answer);

    if (!available) {
        // Switches the order service off; the orders must then answer 503 even to their owner.
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/availability"), R"({"available": false})")
                     .status,
                 200);
    }
    const QString token = who == QLatin1String("ann")   ? m_ann
                          : who == QLatin1String("bob") ? m_bob
                                                        : QString();
    const HttpAnswer reply = call("GET", path, token);
    QCOMPARE(reply.status, status);
    const QJsonObject body = reply.json();
    // The body has one of three shapes: an error code, a list under "items" or a single object
    // under "order". Ids may be numbers or strings, so both are turned into text before comparing;
    // 77 becomes "77".
    if (status != 200) {
        QCOMPARE(body["error"].toString(), answer);
    } else if (body.contains(QLatin1String("items"))) {
        QStringList ids;
        for (const QJsonValue &order : body["items"].toArray())
            ids.append(order["id"].isDouble() ? QString::number(order["id"].toInt())
                                              : order["id"].toString());
        QCOMPARE(ids.join(QLatin1Char(',')), answer);
    } else {
        const QJsonValue id = body["order"]["id"];
        QCOMPARE(id.isDouble() ? QString::number(id.toInt()) : id.toString(), answer);
    }

    // The switch turns the service back on, and a reset does too.
    if (!available) {
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
        // Signs in again after the reset, so the check does not depend on whether the old token
        // outlives it.
        QCOMPARE(call("GET", path, m_harness.signIn("ann@quolm.test", "ann-secret")).status, 200);
    }
}

void TstDevRealtime::advancePublishesOrderUpdated() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);
    // Moves time on from sign-in so that updatedAt gets a new value. The manual clock then stands
    // still, so the time worked out here can be compared exactly, in UTC and whole seconds.
    m_clock.advance(60'000);
    const QString now = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate);

    const HttpAnswer answer =
        m_harness.send("POST", QStringLiteral("/dev/orders/advance"), R"({"id":"so_1"})");
    QCOMPARE(answer.status, 200);
    // Unlike an emitted event without an account, an order update goes to the order's owner alone,
    // and Ann has one socket.
    QCOMPARE(answer.json().value("event")["delivered"].toInt(), 1);
    QTRY_COMPARE(ann->messages.size(), 2);
    const QJsonObject event = ann->messages.last();
    QCOMPARE(event["type"].toString(), QStringLiteral("order.updated"));
    QCOMPARE(event["serviceOrderId"].toString(), QStringLiteral("so_1"));
    QVERIFY(!event["id"].toString().isEmpty());

    // What the client fetches on the event is the changed order.
    const QJsonObject order =
        call("GET", QStringLiteral("/api/v1/client/orders/so_1"), m_ann).json()["order"].toObject();
    QCOMPARE(order["status"].toString(), QStringLiteral("CONTACT_PENDING"));
    QCOMPARE(order["statusLabel"].toString(), QStringLiteral("Contacting you"));
    QCOMPARE(order["updatedAt"].toString(), now);
    // The step just reached is expected to be the last entry of the timeline and marked as
    // current.
    const QJsonObject current = order["timeline"].toArray().last().toObject();
    QCOMPARE(current["status"].toString(), QStringLiteral("CONTACT_PENDING"));
    QVERIFY(current["current"].toBool());

    // The numeric id travels as a number, as the order has it.
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/advance"), R"({"id":77})").status, 200);
    QTRY_COMPARE(ann->messages.size(), 3);
    // Compared as JSON values, so a string "77" would fail.
    QCOMPARE(ann->messages.last()["serviceOrderId"], QJsonValue(77));
    QVERIFY(ann->messages.last()["id"] != event["id"]);

    // Bob gets the marker but must have seen neither of the two order updates sent before it.
    emitEvent({{"type", "marker"}});
    QTRY_VERIFY(bob->received(QStringLiteral("marker")));
    QVERIFY(!bob->received(QStringLiteral("order.updated")));
}

void TstDevRealtime::advanceWalksTheDemoProgression() {
    QStringList seen;
    QJsonObject order;
    // so_1 advances seven times and the eighth call answers 409, which ends the loop. The limit of
    // ten only stops the test from running on if the server never refused.
    for (int step = 0; step < 10; ++step) {
        m_clock.advance(1000);
        const HttpAnswer answer =
            m_harness.send("POST", QStringLiteral("/dev/orders/advance"), R"({"id":"so_1"})");
        if (answer.status != 200) {
            QCOMPARE(answer.status, 409);
            break;
        }
        const QJsonObject next = answer.json()["order"].toObject();
        // Progress may stay level but must not fall. On the first turn order is still empty, so
        // its progress reads as 0.
        QVERIFY(next["progressPercent"].toInt() >= order["progressPercent"].toInt());
        order = next;
        seen.append(order["status"].toString());
        if (order["status"] == QJsonValue("TEAM_READY")) {
            // The team is complete at this step: two members, as requiredWorkers says in the
            // fixture.
            QCOMPARE(order["team"].toArray().size(), 2);
            QVERIFY(order["teamChatWritable"].toBool());
        }
    }
    // PENDING is not listed because a status is recorded only after an advance.
    QCOMPARE(seen, (QStringList{"CONTACT_PENDING", "DISPATCHING", "TEAM_READY", "IN_PROGRESS",
                                "TARGET_REACHED", "AWAITING_CONFIRMATION", "COMPLETED"}));
    QVERIFY(order["startedAt"].isString());
    QVERIFY(order["completedAt"].isString());
    QCOMPARE(order["progressPercent"].toInt(), 100);
    const QJsonArray timeline = order["timeline"].toArray();
    QCOMPARE(timeline.size(), 7);
    // Earlier steps must lose their mark as the order moves on, so exactly one entry is current at
    // the end.
    QCOMPARE(std::count_if(timeline.begin(), timeline.end(),
                           [](const QJsonValue &entry) { return entry["current"].toBool(); }),
             1);
}

void TstDevRealtime::advanceRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // A known order with no next step is a conflict (409), an id that matches no order is 404, and
    // a body without an id is 400.
    QTest::newRow("off the demo path") << QByteArray(R"({"id":"so_3"})") << 409 << "ORDER_CANNOT_ADVANCE";
    QTest::newRow("unknown order") << QByteArray(R"({"id":"so_404"})") << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("no id") << QByteArray("{}") << 400 << "INVALID_REQUEST";
}

void TstDevRealtime::advanceRefused() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/orders/advance"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // Nothing changed, so nothing is published.
    emitEvent({{"type", "marker"}});
    QTRY_VERIFY(ann->received(QStringLiteral("marker")));
    QVERIFY(!ann->received(QStringLiteral("order.updated")));
}

void TstDevRealtime::demoFixtureServesRealisticOrders() {
    // If QUOLM_SOURCE_DIR is unset, the path starts at /devserver; should the file not open, the
    // failure message shows the path that was tried.
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    QString error;
    // Starts the harness again with the demo data in place of the small fixture. The tokens from
    // init belong to the earlier start, so the demo account signs in for itself.
    QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
    const QString token =
        m_harness.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
    const QJsonArray items =
        call("GET", QStringLiteral("/api/v1/client/orders"), token).json()["items"].toArray();
    QVERIFY(items.size() >= 3);

    // Every status code the service knows, each on one order, and one code
    // it does not know, which carries its own label.
    QStringList statuses{"PENDING",
                         "CONTACT_PENDING",
                         "DISPATCHING",
                         "TEAM_READY",
                         "IN_PROGRESS",
                         "TARGET_REACHED",
                         "AWAITING_CONFIRMATION",
                         "COMPLETED",
                         "ISSUE",
                         "AFTER_SALES",
                         "CANCELLED",
                         "REFUNDED",
                         "EXCEPTION"};
    int unknownCodes = 0;
    bool someoneCanAdvance = false;
    QSet<int> teamSizes;
    QSet<QString> presences;
    bool emptyWritableTeam = false;
    QStringList hourly;
    for (const QJsonValue &order : items) {
        const QString status = order["status"].toString();
        // Each match is struck off the list, so a code fails to match if it is unknown or if an
        // earlier order already used it. A second PENDING order would raise unknownCodes to 2 and
        // fail the check after the loop. With 13 known codes and one unknown, the demo must hold
        // exactly 14 orders.
        if (!statuses.removeOne(status)) {
            ++unknownCodes;
            QVERIFY2(!order["statusLabel"].toString().isEmpty(), qPrintable(status));
        }
        // Only a missing field is undefined, so one that is present but null passes.
        for (const char *field :
             {"id", "wooOrderId", "packageName", "statusLabel", "createdAt", "updatedAt", "progressPercent",
              "total", "currency", "requiredWorkers", "team", "timeline", "voiceAvailable",
              "supportAvailable", "teamChatWritable", "serviceDetails"})
            QVERIFY2(!order[QLatin1String(field)].isUndefined(), field);
        const int workers = order["requiredWorkers"].toInt();
        QVERIFY(workers >= 0 && workers <= 4);
        teamSizes.insert(workers);
        const QJsonArray timeline = order["timeline"].toArray();
        // Every demo order has exactly one current step, and its timeline starts with
        // ORDER_CONFIRMED.
        QCOMPARE(std::count_if(timeline.begin(), timeline.end(),
                               [](const QJsonValue &entry) { return entry["current"].toBool(); }),
                 1);
        QCOMPARE(timeline.first()["status"].toString(), QStringLiteral("ORDER_CONFIRMED"));
        for (const QJsonValue &member : order["team"].toArray())
            presences.insert(member["presence"].toString());
        emptyWritableTeam =
            emptyWritableTeam || (order["team"].toArray().isEmpty() && order["teamChatWritable"].toBool());
        // Collects unit and quantity as text, such as "person_hour 2". An order without items adds
        // nothing.
        for (const QJsonValue &item : order["serviceDetails"]["items"].toArray())
            hourly.append(
                QStringLiteral("%1 %2").arg(item["billingUnit"].toString()).arg(item["quantity"].toInt()));
        // nextStatus gives no value for a status that cannot advance; one demo order that can is
        // enough.
        someoneCanAdvance = someoneCanAdvance || OrderBook::nextStatus(status).has_value();
    }
    QVERIFY2(statuses.isEmpty(), qPrintable(statuses.join(QLatin1Char(','))));
    QCOMPARE(unknownCodes, 1);
    QVERIFY(someoneCanAdvance);
    // Both ends of the allowed range, no workers and four, have to appear among the orders.
    QVERIFY(teamSizes.contains(0) && teamSizes.contains(4));
    // More than two distinct values, so at least two others besides online.
    QVERIFY(presences.contains(QStringLiteral("online")) && presences.size() > 2);
    QVERIFY(emptyWritableTeam);
    QVERIFY(hourly.contains(QStringLiteral("person_hour 1")) &&
            hourly.contains(QStringLiteral("person_hour 2")) && hourly.contains(QStringLiteral("order 2")));

    // The order awaiting confirmation has two completions of two screenshots.
    for (const QJsonValue &order : items) {
        // The loop skips every other order, but it cannot pass without checking one: the emptied
        // statuses list has shown that an order with this status exists.
        if (order["status"] != QJsonValue("AWAITING_CONFIRMATION"))
            continue;
        // Completions are read from the worker endpoint, here with the same demo token. idText
        // gives the order's id as text for the path.
        const QJsonArray completions =
            call("GET", QStringLiteral("/api/v1/worker/orders/") + OrderBook::idText(order["id"]), token)
                .json()["completions"]
                .toArray();
        QCOMPARE(completions.size(), 2);
        for (const QJsonValue &completion : completions)
            QCOMPARE(completion["evidenceIds"].toArray().size(), 2);
    }
}

// Runs the tests with a core application, which gives the sockets an event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TstDevRealtime)
#include "tst_devrealtime.moc"
