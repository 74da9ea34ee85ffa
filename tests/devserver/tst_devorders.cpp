/*
 * Tests the development server's order features over HTTP and live sockets: completion review,
 * messages, voice access, the /dev/ order controls and injected faults. Before each test or data
 * row init() starts a server on one small fixture with Ann and Bob signed in, and cleanup() takes
 * it down, so no row works on orders another row changed. A typical test connects Ann's live
 * socket, moves the manual clock, sends a request, then compares the answer, the order as served
 * afterwards and the events that arrived. The socket must be connected before the request, or the
 * event counts would miss it.
 */
#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"
#include "FaultPlan.h"
#include "LiveSockets.h"
#include "PasswordHash.h"
#include "RealtimeHub.h"
#include "support/ManualClock.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>
#include <vector>

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// Request bodies and the fixture go through here, which lets the tests write them as QJsonObject
// literals instead of escaped text.
QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The display name is set to the account id, so messages() can expect "acct_ann" as the sender's
// name. The stored record holds a hash, while signing in takes the plain password, which is why
// the tests that sign in again repeat "ann-secret".
QJsonObject account(const char *id, const char *username, const char *password) {
    return {
        {"id", id},           {"username", username}, {"displayName", QString::fromLatin1(id)},
        {"role", "customer"}, {"status", "active"},   {"passwordHash", PasswordHash::create(password, 1000)}};
}

// Ann owns every order; Bob owns none. Order 6 awaits confirmation with a
// completion record of its own and store number 10406; order 7 is 40 % done
// without a team; "a b" has a space in its id.
QByteArray fixture() {
    // The first member of order 6's team, at index 0, with "Nova" following at index 1. The
    // presence test depends on both the names and this order. Nova starts offline, so setting her
    // online is a visible change.
    const QJsonObject team{{"displayName", "Kestrel"}, {"status", "ready"}, {"presence", "online"}};
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders",
         QJsonArray{
             QJsonObject{
                 {"id", 6},
                 {"wooOrderId", 10406},
                 {"status", "AWAITING_CONFIRMATION"},
                 {"team", QJsonArray{team, QJsonObject{{"displayName", "Nova"}, {"presence", "offline"}}}},
                 {"timeline",
                  QJsonArray{QJsonObject{{"status", "AWAITING_CONFIRMATION"}, {"current", true}}}},
                 {"voiceAvailable", true},
                 {"supportAvailable", true},
                 {"teamChatWritable", true}},
             QJsonObject{{"id", 7},
                         {"status", "IN_PROGRESS"},
                         {"progressPercent", 40},
                         {"team", QJsonArray{}},
                         {"voiceAvailable", false},
                         {"supportAvailable", false},
                         {"teamChatWritable", false},
                         {"teamChatReadOnlyReason", "TEAM_CHAT_NO_ACTIVE_TEAM"}},
             QJsonObject{{"id", "a b"}, {"status", "AWAITING_CONFIRMATION"}, {"voiceAvailable", true}},
         }},
        {"completions",
         QJsonArray{QJsonObject{
             {"serviceOrderId", 6},
             {"completions", QJsonArray{QJsonObject{{"evidenceIds", QJsonArray{"ev_a1", "ev_a2"}}},
                                        QJsonObject{{"evidenceIds", QJsonArray{"ev_b1", "ev_b2"}}}}}}}},
        {"voice", QJsonObject{{"signerConfigured", true}, {"coordinatorConfigured", true}}},
        {"auth", QJsonObject{{"accounts", QJsonArray{account("acct_ann", "ann@quolm.test", "ann-secret"),
                                                     account("acct_bob", "bob@quolm.test", "bob-secret")}}}},
    });
}

// Order ids come as JSON numbers or as text, and QJsonValue::toString() gives an empty string for
// a number. Both kinds are turned into text here: 6 becomes "6", while "a b" stays as it is.
// Comparing without this would make every numeric id look empty.
QString idOf(const QJsonValue &id) {
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

} // namespace

// QtTest finds the private slots by name: init() and cleanup() run around each test function and
// around each row of a data-driven one, and a slot ending in _data supplies the rows for the slot
// of the same name without that ending. A new test therefore has to be declared among these slots
// to be run.
class TstDevOrders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void completionRecordAndScreenshots();
    void decisionRules_data();
    void decisionRules();
    void repeatedClientRequestIdTakesEffectOnce();

    void messages_data();
    void messages();

    void voiceAccess_data();
    void voiceAccess();

    void statusControlSetsAnyCode();
    void presenceControlPublishesAssignmentUpdated();
    void teamControlReplacesTheTeam_data();
    void teamControlReplacesTheTeam();
    void progressControlSetsOnlyTheProgress_data();
    void progressControlSetsOnlyTheProgress();
    void createControlAddsAnOrderSilently_data();
    void createControlAddsAnOrderSilently();
    void createdOrderIsCompleteAndAdvances();
    void orderControlsRefuseBadBodies_data();
    void orderControlsRefuseBadBodies();
    void generateReplacesTheOrders();
    void faults_data();
    void faults();
    void faultDelayHoldsTheAnswer();
    void passThroughOnlyDelays();

private:
    // Sends a request as the holder of the token. An empty token stands for a caller who is not
    // signed in, which the tests expect to be answered with 401. The id or path must already be
    // percent-encoded, as in "a%20b".
    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QByteArray &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body);
    }
    // Posts to a /dev/ control. No token goes along, since the controls act on the server as a
    // whole and not for one account. Bodies that are not valid JSON objects cannot be expressed
    // here; those tests call m_harness.send() with raw bytes.
    HttpAnswer dev(const QString &path, const QJsonObject &body) {
        return m_harness.send("POST", path, compact(body));
    }
    // Reads the order back as Ann, the owner, through the client API, so a test sees what was
    // stored and not just what a control answered. If the request fails, the result is an empty
    // object, and comparisons on its fields then fail as empty values.
    QJsonObject order(const QString &id) {
        return call("GET", QStringLiteral("/api/v1/client/orders/") + id, m_ann).json()["order"].toObject();
    }
    // Ann's whole list in the order served. Tests compare two such arrays directly, so a changed
    // field, a changed time or a changed position shows up as a difference.
    QJsonArray orders() {
        return call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray();
    }
    // The manual clock's time in the form the server uses for its timestamps: UTC with whole
    // seconds. Milliseconds are dropped by Qt::ISODate, so a test must advance the clock by at
    // least 1000 ms for a new timestamp to be sure to differ.
    QString nowIso() const {
        return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate);
    }

    // Has to be declared before m_live, which is constructed from it. Members are destroyed in
    // reverse order, so m_live also goes first at the end.
    DevServerHarness m_harness;
    // The clock handed to the server at start. It moves by advance() in the tests, and expected
    // times are computed from it, so no comparison depends on the wall clock.
    quolm::test::ManualClock m_clock;
    quolm::test::LiveSockets m_live{m_harness};
    // Bearer tokens from the sign-in in init(). After a /dev/reset the tests that make further
    // client calls sign in again and use the new token instead of these.
    QString m_ann;
    QString m_bob;
};

// Runs before each test function and each data row. A failed QVERIFY2 here makes QtTest skip the
// test body, so the tests can rely on a running server and on both tokens being filled in.
void TstDevOrders::init() {
    QString error;
    QVERIFY2(m_harness.startSignedIn(fixture(), m_clock, &m_ann, &m_bob, &error), qPrintable(error));
}

// Runs after each row, also when a check in it failed and left the function early. The sockets are
// closed first because they are connected to the server that reset() takes down.
void TstDevOrders::cleanup() {
    m_live.clear();
    m_harness.reset();
}

// --- Completion review -------------------------------------------------------

void TstDevOrders::completionRecordAndScreenshots() {
    // The fixture has a record for order 6 with two completions of two screenshots. The walk below
    // follows the ids as a client would: from the record to each evidence id, and from there to
    // the picture.
    const HttpAnswer record = call("GET", QStringLiteral("/api/v1/worker/orders/6"), m_ann);
    QCOMPARE(record.status, 200);
    const QJsonArray completions = record.json()["completions"].toArray();
    QCOMPARE(completions.size(), 2);
    QVERIFY(!record.json().contains(QLatin1String("customerDispute")));
    QStringList colours;
    for (const QJsonValue &completion : completions) {
        QCOMPARE(completion["evidenceIds"].toArray().size(), 2);
        for (const QJsonValue &id : completion["evidenceIds"].toArray()) {
            const HttpAnswer shot =
                call("GET", QStringLiteral("/api/v1/worker/evidence/") + id.toString(), m_ann);
            // Status and content type alone would also pass for a broken body, so the bytes are
            // decoded as PNG and the picture's size is checked. Naming the evidence id in the
            // failure message tells which of the four could not be read.
            QCOMPARE(shot.status, 200);
            QCOMPARE(shot.contentType, QByteArrayLiteral("image/png"));
            QImage image;
            QVERIFY2(image.loadFromData(shot.body, "PNG"), qPrintable(id.toString()));
            QCOMPARE(image.size(), QSize(2, 2));
            colours.append(image.pixelColor(1, 1).name());
        }
    }
    // Two completions with two pictures each make four. The count guards against the loops passing
    // because they had nothing to go through.
    QCOMPARE(colours.size(), 4);

    // An order awaiting confirmation without a record of its own gets one,
    // whose screenshots are served too; the space in its id is percent-encoded.
    const QJsonObject made = call("GET", QStringLiteral("/api/v1/worker/orders/a%20b"), m_ann).json();
    QCOMPARE(made["serviceOrderId"].toString(), QStringLiteral("a b"));
    QCOMPARE(made["completions"].toArray().size(), 2);
    // The id is taken from the second completion of the generated record and not written out,
    // since the fixture does not define it. It is encoded before it becomes part of a path, as it
    // may hold characters that a URL cannot carry as they are.
    const QString madeShot = made["completions"][1]["evidenceIds"][0].toString();
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/worker/evidence/") + QUrl::toPercentEncoding(madeShot), m_ann)
            .status,
        200);

    // Order 7 is in progress, so unlike "a b" it gets no generated completions. The record is
    // still served, with an empty list.
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/worker/orders/7"), m_ann).json()["completions"].toArray().size(),
        0);
    // An evidence id that does not exist and one that belongs to another account get the same 404,
    // so Bob cannot tell whether ev_a1 exists. Only a request without a token is answered with
    // 401.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/evidence/ev_zz"), m_ann).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/evidence/ev_a1"), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/orders/6"), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/orders/6"), QString()).status, 401);
}

// Each row sends one decision to a fresh server. An empty code means that no error is expected: a
// missing "error" field reads as an empty string. The last column is the order's status
// afterwards, which has to stay the old one in the refused rows.
void TstDevOrders::decisionRules_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("orderStatus");

    // The longest reason that is accepted. The row with 2000 characters passes and the row with
    // one more, 2001, is refused, which pins the limit from both sides.
    const QString longest(2000, QLatin1Char('x'));
    QTest::newRow("confirm completes")
        << "ann"
        << "6" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r1"}} << 200 << ""
        << "COMPLETED";
    // A dispute is accepted with 200, but the order goes on awaiting confirmation. What changes is
    // the record, which then carries the reason under customerDispute.
    QTest::newRow("dispute keeps the status")
        << "ann"
        << "6"
        << QJsonObject{{"decision", "dispute"}, {"reason", "Two runs missing"}, {"clientRequestId", "r2"}}
        << 200 << ""
        << "AWAITING_CONFIRMATION";
    QTest::newRow("2000 characters of reason")
        << "ann"
        << "6" << QJsonObject{{"decision", "dispute"}, {"reason", longest}, {"clientRequestId", "r3"}} << 200
        << ""
        << "AWAITING_CONFIRMATION";
    QTest::newRow("2001 characters of reason") << "ann"
                                               << "6"
                                               << QJsonObject{{"decision", "dispute"},
                                                              {"reason", longest + QLatin1Char('y')},
                                                              {"clientRequestId", "r4"}}
                                               << 400 << "DISPUTE_REASON_TOO_LONG"
                                               << "AWAITING_CONFIRMATION";
    // Two spaces count as no reason at all, so the check has to look at the trimmed text and not
    // just at the length.
    QTest::newRow("blank reason") << "ann"
                                  << "6"
                                  << QJsonObject{{"decision", "dispute"},
                                                 {"reason", "  "},
                                                 {"clientRequestId", "r5"}}
                                  << 400 << "DISPUTE_REASON_REQUIRED"
                                  << "AWAITING_CONFIRMATION";
    QTest::newRow("unknown decision")
        << "ann"
        << "6" << QJsonObject{{"decision", "accept"}, {"clientRequestId", "r6"}} << 400 << "INVALID_DECISION"
        << "AWAITING_CONFIRMATION";
    // The client request id is required because it is what lets a retry be recognised. Without
    // one, two sendings of the same decision could not be told from two decisions.
    QTest::newRow("no client request id")
        << "ann"
        << "6" << QJsonObject{{"decision", "confirm"}} << 400 << "INVALID_REQUEST"
        << "AWAITING_CONFIRMATION";
    QTest::newRow("not awaiting confirmation")
        << "ann"
        << "7" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r7"}} << 409
        << "ORDER_NOT_AWAITING_CONFIRMATION"
        << "IN_PROGRESS";
    // Bob's attempt gets 404 and not 403, the same as for an order that does not exist.
    QTest::newRow("another account's order")
        << "bob"
        << "6" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r8"}} << 404 << "ORDER_NOT_FOUND"
        << "AWAITING_CONFIRMATION";
    // The path carries the encoded form, while the order's id and the events hold the plain "a b".
    // The row checks that the server decodes the path before it looks the order up.
    QTest::newRow("id with a space") << "ann"
                                     << "a%20b"
                                     << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r9"}} << 200
                                     << ""
                                     << "COMPLETED";
}

void TstDevOrders::decisionRules() {
    QFETCH(QString, who);
    QFETCH(QString, orderPath);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, orderStatus);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    // Moves time on by a minute, so that a completedAt taken from the clock at the decision
    // differs from any time taken at the start of the server.
    m_clock.advance(60'000);

    const HttpAnswer answer =
        call("POST", QStringLiteral("/api/v1/worker/orders/%1/customer-decision").arg(orderPath),
             who == QLatin1String("ann") ? m_ann : m_bob, compact(body));
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);

    // The encoded form goes on being used in paths, and this decoded one is compared with ids in
    // JSON: "a%20b" becomes "a b", and "6" stays "6".
    const QString orderId = QUrl::fromPercentEncoding(orderPath.toLatin1());
    const QJsonObject now = order(QString::fromLatin1(orderPath.toLatin1()));
    QCOMPARE(now["status"].toString(), orderStatus);
    // Only a decision that took effect reaches the live channel.
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), status == 200 ? 1 : 0);
    // settled() has just let a marker message arrive behind everything published before it. The
    // marker is the last message, so the event stands at size - 2. With more than one event this
    // position would name only the newest.
    if (status == 200)
        QCOMPARE(idOf(ann->messages.at(ann->messages.size() - 2)["serviceOrderId"]), orderId);

    const QJsonObject record =
        call("GET", QStringLiteral("/api/v1/worker/orders/") + orderPath, m_ann).json();
    // A reason is expected in the record only after a dispute that was accepted. In the other rows
    // customerDispute is missing, its reason reads as an empty string and compares equal to
    // QString(). A refused dispute, such as the one with 2001 characters, must leave nothing
    // behind.
    const bool disputed = status == 200 && body["decision"] == QJsonValue("dispute");
    QCOMPARE(record["customerDispute"]["reason"].toString(),
             disputed ? body["reason"].toString() : QString());
    if (orderStatus == QLatin1String("COMPLETED")) {
        QCOMPARE(now["completedAt"].toString(),
                 QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
        // The new timeline entry has to be the last one and be marked current, which is what a
        // client needs to show where the order stands.
        QCOMPARE(now["timeline"].toArray().last()["status"].toString(), QStringLiteral("COMPLETED"));
        QVERIFY(now["timeline"].toArray().last()["current"].toBool());
    }

    // The decision is listed with what was sent and what it was answered.
    const QJsonArray decisions =
        m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray();
    // The log takes in refused requests as well: the 400, 404 and 409 rows also leave exactly one
    // entry. In the row without a client request id both sides of that comparison are empty
    // strings.
    QCOMPARE(decisions.size(), 1);
    QCOMPARE(decisions.first()["status"].toInt(), status);
    QCOMPARE(decisions.first()["decision"], body["decision"]);
    QCOMPARE(decisions.first()["clientRequestId"].toString(), body["clientRequestId"].toString());
    // The log keeps the id as text even for order 6, whose own id is a number. toString() would
    // give an empty string for a JSON number, so idOf() is deliberately not needed here.
    QCOMPARE(decisions.first()["serviceOrderId"].toString(), orderId);
}

// Follows one order through five requests with two request ids. The id "d1" is used for a dispute,
// its retry and a different decision; "c1" for a confirmation and its retry. Only the first use of
// each may change the order or publish an event.
void TstDevOrders::repeatedClientRequestIdTakesEffectOnce() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QString path = QStringLiteral("/api/v1/worker/orders/6/customer-decision");
    const QByteArray dispute =
        compact({{"decision", "dispute"}, {"reason", "Missing run"}, {"clientRequestId", "d1"}});
    const HttpAnswer first = call("POST", path, m_ann, dispute);
    QCOMPARE(first.status, 200);
    // One second is the smallest step that shows in the timestamps. If the retry below stamped the
    // order anew, updatedAt would now come out different from the value read here.
    m_clock.advance(1000);
    const QString updatedAt = order(QStringLiteral("6"))["updatedAt"].toString();

    // The retry is answered as the first time and changes nothing.
    const HttpAnswer again = call("POST", path, m_ann, dispute);
    QCOMPARE(again.status, 200);
    // The retry returns the very same dispute, including whatever was recorded with it the first
    // time. The added "replayed" is what sets the two answers apart.
    QCOMPARE(again.json()["customerDispute"], first.json()["customerDispute"]);
    QVERIFY(again.json()["replayed"].toBool());
    QCOMPARE(order(QStringLiteral("6"))["updatedAt"].toString(), updatedAt);
    // Still one event after two accepted requests: a replay is answered but not published.
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 1);

    // The same id with another decision is refused; a new id confirms.
    const HttpAnswer reused =
        call("POST", path, m_ann, compact({{"decision", "confirm"}, {"clientRequestId", "d1"}}));
    // The id is tied to the decision it first came with. Replaying the stored dispute as the
    // answer to a confirmation would tell the client that something happened which did not, so the
    // request is refused and the order keeps its status.
    QCOMPARE(reused.status, 409);
    QCOMPARE(reused.json()["error"].toString(), QStringLiteral("CLIENT_REQUEST_ID_REUSED"));
    QCOMPARE(order(QStringLiteral("6"))["status"].toString(), QStringLiteral("AWAITING_CONFIRMATION"));
    const QByteArray confirm = compact({{"decision", "confirm"}, {"clientRequestId", "c1"}});
    QCOMPARE(call("POST", path, m_ann, confirm).status, 200);
    // A retry after the order has moved on still gets the first answer.
    QCOMPARE(call("POST", path, m_ann, confirm).status, 200);
    // One entry from the fixture, AWAITING_CONFIRMATION, and one from the confirmation. A third
    // would mean that the retry had completed the order again.
    QCOMPARE(order(QStringLiteral("6"))["timeline"].toArray().size(), 2);
    // One event for the dispute and one for the confirmation. The markers from settled() do not
    // matter here, since only messages of this type are counted.
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 2);

    const QJsonArray decisions =
        m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray();
    QStringList seen;
    // Turns each log entry into a short line such as "d1 200 dispute again", so that one
    // comparison covers the order, the status and the replay mark of all five requests. The
    // refused reuse is listed too, but without "again", as it was not a replay.
    for (const QJsonValue &entry : decisions)
        seen.append(QStringLiteral("%1 %2 %3%4")
                        .arg(entry["clientRequestId"].toString())
                        .arg(entry["status"].toInt())
                        .arg(entry["decision"].toString(),
                             entry["replayed"].toBool() ? QStringLiteral(" again") : QString()));
    QCOMPARE(seen, (QStringList{"d1 200 dispute", "d1 200 dispute again", "d1 409 confirm", "c1 200 confirm",
                                "c1 200 confirm again"}));

    // A reset forgets the decisions.
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    QCOMPARE(
        m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray().size(),
        0);
}

// --- Messages ---------------------------------------------------------------

void TstDevOrders::messages_data() {
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("team") << "6" << QByteArray(R"({"message":"On my way","channel":"team"})") << 201 << "";
    QTest::newRow("support") << "6" << QByteArray(R"({"message":"Hello","channel":"support"})") << 201 << "";
    QTest::newRow("unknown order") << "404" << QByteArray(R"({"message":"Hi","channel":"team"})") << 404
                                   << "ORDER_NOT_FOUND";
    QTest::newRow("no message") << "6" << QByteArray(R"({"channel":"team"})") << 400 << "MESSAGE_REQUIRED";
    // The raw string literal keeps the backslash, so \n reaches the server as a JSON escape and is
    // parsed into a line break. Spaces around a line break are still a blank message.
    QTest::newRow("blank message") << "6" << QByteArray(R"({"message":" \n ","channel":"team"})") << 400
                                   << "MESSAGE_REQUIRED";
    QTest::newRow("unknown channel") << "6" << QByteArray(R"({"message":"Hi","channel":"voice"})") << 400
                                     << "INVALID_CHANNEL";
    QTest::newRow("not JSON") << "6" << QByteArray("message=Hi") << 400 << "INVALID_REQUEST";
    // Order 7 is closed on both channels by its own flags, teamChatWritable and supportAvailable.
    // The message itself is valid, so the answer is 409 for the state of the order and not 400.
    QTest::newRow("team read-only") << "7" << QByteArray(R"({"message":"Hi","channel":"team"})") << 409
                                    << "CHAT_READ_ONLY";
    QTest::newRow("support closed") << "7" << QByteArray(R"({"message":"Hi","channel":"support"})") << 409
                                    << "CHAT_READ_ONLY";
}

void TstDevOrders::messages() {
    QFETCH(QString, orderPath);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    m_clock.advance(5000);

    const HttpAnswer answer =
        call("POST", QStringLiteral("/api/v1/orders/%1/messages").arg(orderPath), m_ann, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);

    // Looks straight into the server's message store, so that what was kept is checked separately
    // from what was answered.
    MessageBook &book = m_harness.data().messages();
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    // For the body that is not JSON, the parsed object is empty and so is the channel name. The
    // lookup then finds no messages, which is just what the refused rows expect.
    const QJsonArray stored = book.conversation(orderPath, sent["channel"].toString());
    QCOMPARE(stored.size(), status == 201 ? 1 : 0);
    if (status == 201) {
        const QJsonObject item = answer.json()["item"].toObject();
        // The stored message and the item in the answer have to be equal as a whole, so a client
        // may add the answered item to its list and will later be served the same one.
        QCOMPARE(stored.first().toObject(), item);
        QCOMPARE(item["message"], sent["message"]);
        // The sender's role in a message is "client", although the account's role in the fixture
        // is "customer". The two are separate vocabularies and must not be compared with each
        // other.
        QCOMPARE(item["senderRole"].toString(), QStringLiteral("client"));
        QCOMPARE(item["senderDisplayName"].toString(), QStringLiteral("acct_ann"));
        QCOMPARE(item["createdAt"].toString(),
                 QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
        // The other channel of the order stays empty.
        const QString other =
            sent["channel"] == QJsonValue("team") ? QStringLiteral("support") : QStringLiteral("team");
        QCOMPARE(book.conversation(orderPath, other).size(), 0);
    }
    // Another account cannot write into the order at all.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/orders/%1/messages").arg(orderPath), m_bob, body).status,
             404);
}

// --- Voice access -----------------------------------------------------------

void TstDevOrders::voiceAccess_data() {
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<bool>("canJoin");
    QTest::newRow("voice available") << "6" << true;
    QTest::newRow("voice not available") << "7" << false;
    QTest::newRow("id with a space") << "a%20b" << true;
}

// Asking for voice access succeeds with 200 in either case; whether one may join is said in the
// body. The last checks, for Bob and for a caller without a token, are reached only by the rows
// that can join.
void TstDevOrders::voiceAccess() {
    QFETCH(QString, orderPath);
    QFETCH(bool, canJoin);
    const HttpAnswer answer =
        call("GET", QStringLiteral("/api/v1/orders/%1/voice/access").arg(orderPath), m_ann);
    QCOMPARE(answer.status, 200);
    const QJsonObject voice = answer.json()["voice"].toObject();
    QCOMPARE(voice["canJoin"].toBool(), canJoin);
    if (!canJoin) {
        QCOMPARE(voice["reason"].toString(), QStringLiteral("VOICE_NOT_AVAILABLE"));
        // The address is left out and not merely empty, so a client can go by its presence alone.
        QVERIFY(!voice.contains(QLatin1String("browserFallbackUrl")));
        return;
    }
    const QUrl lobby(voice["browserFallbackUrl"].toString());
    // The address has to lead back to this very server, whose port is known only through the
    // harness. Removing the path leaves the scheme, host and port to compare with the base URL.
    QCOMPARE(lobby.adjusted(QUrl::RemovePath), m_harness.baseUrl());
    // The path is compared in its encoded form, so the row with a space expects
    // "/voice-lobby/a%20b". An address with the bare space would not match.
    QCOMPARE(lobby.path(QUrl::FullyEncoded), QStringLiteral("/voice-lobby/") + orderPath);
    const HttpAnswer page = m_harness.send("GET", lobby);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    // The page shows the decoded id, "a b" and not "a%20b", which proves that the lobby took the
    // id out of its path correctly. The page is fetched without a token, as a browser would open
    // it.
    QVERIFY(page.body.contains(QUrl::fromPercentEncoding(orderPath.toLatin1()).toUtf8()));

    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/%1/voice/access").arg(orderPath), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/%1/voice/access").arg(orderPath), QString()).status,
             401);
}

// --- /dev/ controls -----------------------------------------------------------

void TstDevOrders::statusControlSetsAnyCode() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    // No label is sent here, and yet the order gets "Refunded": known codes bring their own label.
    // The unknown code ON_HOLD comes with one in the request, and that one is used.
    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 7}, {"status", "REFUNDED"}}).status, 200);
    QCOMPARE(order(QStringLiteral("7"))["statusLabel"].toString(), QStringLiteral("Refunded"));
    const HttpAnswer unknown = dev(QStringLiteral("/dev/orders/status"),
                                   {{"id", 7}, {"status", "ON_HOLD"}, {"statusLabel", "On hold"}});
    QCOMPARE(unknown.status, 200);
    const QJsonObject now = order(QStringLiteral("7"));
    QCOMPARE(now["status"].toString(), QStringLiteral("ON_HOLD"));
    QCOMPARE(now["statusLabel"].toString(), QStringLiteral("On hold"));
    const QJsonArray timeline = now["timeline"].toArray();
    // Order 7 has no timeline in the fixture, so the two entries are the two changes made here.
    // The second change must take the current mark from the first, as two current entries would
    // contradict each other.
    QCOMPARE(timeline.size(), 2);
    QVERIFY(!timeline.first()["current"].toBool());
    QVERIFY(timeline.last()["current"].toBool());
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 2);

    // An unknown order is 404 and a missing status is 400. Both come after the events were
    // counted, so they play no part in that count.
    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 99}, {"status", "ISSUE"}}).status, 404);
    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 7}}).status, 400);
}

void TstDevOrders::presenceControlPublishesAssignmentUpdated() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    // A member may be named by display name, as here, or by position in the team, as in the next
    // call. "Nova" is at index 1 and 0 is Kestrel.
    QCOMPARE(
        dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", "Nova"}, {"presence", "online"}})
            .status,
        200);
    QCOMPARE(
        dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", 0}, {"presence", "away"}}).status,
        200);
    const QJsonArray team = order(QStringLiteral("6"))["team"].toArray();
    QCOMPARE(team[0]["presence"].toString(), QStringLiteral("away"));
    QCOMPARE(team[1]["presence"].toString(), QStringLiteral("online"));
    // Two changes make two assignment.updated events. order.updated must stay at zero, because a
    // client refreshes different things for the two types. The second count needs no further wait,
    // since settled() has already let everything arrive.
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("assignment.updated")), 2);
    QCOMPARE(ann->count(QStringLiteral("order.updated")), 0);

    const HttpAnswer stranger =
        dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", "Ghost"}, {"presence", "online"}});
    QCOMPARE(stranger.status, 404);
    QCOMPARE(stranger.json()["error"].toString(), QStringLiteral("MEMBER_NOT_FOUND"));
    // The team has two members with the indexes 0 and 1, so 2 is the first one past the end.
    QCOMPARE(dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", 2}, {"presence", "online"}})
                 .status,
             404);
}

// The first column is what is sent and the second what the order must hold afterwards. They differ
// because the server fills in what was left out.
void TstDevOrders::teamControlReplacesTheTeam_data() {
    QTest::addColumn<QJsonArray>("members");
    QTest::addColumn<QJsonArray>("team");

    // Builds a member as it is recorded: with status "ready" always present and with a presence.
    // No role is included, since one is recorded only if it was sent.
    const auto member = [](const char *name, const char *presence) {
        return QJsonObject{{"displayName", name}, {"status", "ready"}, {"presence", presence}};
    };
    QJsonObject leader = member("Vale", "online");
    leader.insert("role", "leader");
    // Vale and Ash come without a presence and are recorded as "online"; Orin keeps "away". Only
    // Vale has a role afterwards, and the members keep the order in which they were sent.
    QTest::newRow("a new team") << QJsonArray{QJsonObject{{"displayName", "Vale"}, {"role", "leader"}},
                                              QJsonObject{{"displayName", "Orin"}, {"presence", "away"}},
                                              QJsonObject{{"displayName", "Ash"}}}
                                << QJsonArray{leader, member("Orin", "away"), member("Ash", "online")};
    QTest::newRow("one member less") << QJsonArray{QJsonObject{{"displayName", "Kestrel"},
                                                               {"presence", "online"}}}
                                     << QJsonArray{member("Kestrel", "online")};
    // An empty list is a valid request that clears the team, unlike a missing list, which is
    // refused.
    QTest::newRow("nobody") << QJsonArray{} << QJsonArray{};
    QJsonArray ten;
    QJsonArray tenRecorded;
    // Ten is the largest team accepted; the row with eleven members among the bad bodies shows the
    // other side of the limit.
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "Member " + QByteArray::number(i);
        ten.append(QJsonObject{{"displayName", QString::fromLatin1(name)}, {"presence", "offline"}});
        tenRecorded.append(member(name.constData(), "offline"));
    }
    QTest::newRow("ten members") << ten << tenRecorded;
}

void TstDevOrders::teamControlReplacesTheTeam() {
    QFETCH(QJsonArray, members);
    QFETCH(QJsonArray, team);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    // Taken before the clock moves and the team changes, to be compared field by field further
    // down.
    const QJsonObject before = order(QStringLiteral("6"));
    m_clock.advance(60'000);

    const HttpAnswer answer = dev(QStringLiteral("/dev/orders/team"), {{"id", 6}, {"members", members}});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json().value("order")["team"].toArray(), team);
    // Ann's socket is the only one connected, so one delivery is expected. Connecting another
    // socket for her in this test would change the number.
    QCOMPARE(answer.json().value("event")["delivered"].toInt(), 1);

    // The team and the time of the change move; nothing else of the order does.
    QJsonObject now = order(QStringLiteral("6"));
    // The order in the control's answer has to be the order that clients are served, so a user of
    // the control need not fetch it again.
    QCOMPARE(now, answer.json()["order"].toObject());
    QCOMPARE(now["updatedAt"].toString(), nowIso());
    now.remove("team");
    now.remove("updatedAt");
    QJsonObject was = before;
    was.remove("team");
    was.remove("updatedAt");
    // With the two fields that may change taken out of both copies, the rest is compared as a
    // whole. A field added to orders later is covered without touching this test.
    QCOMPARE(now, was);

    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("assignment.updated")), 1);
    QCOMPARE(ann->count(QStringLiteral("order.updated")), 0);
    const QJsonObject event = ann->of(QStringLiteral("assignment.updated")).first();
    // QJsonValue compares the type as well, so the event has to carry the number 6, the same kind
    // of id as in the order, and not the text "6".
    QCOMPARE(event["serviceOrderId"], QJsonValue(6));
    // The event's id in the answer lets a caller of the control find the same event on the live
    // channel.
    QCOMPARE(event["id"], answer.json().value("event")["id"]);
}

// The fixture has order 7 at 40 percent. The rows go up, down, to both ends of the range and to
// the same value again, as the control is not limited to real progress.
void TstDevOrders::progressControlSetsOnlyTheProgress_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("grows") << 75;
    QTest::newRow("shrinks") << 5;
    QTest::newRow("none") << 0;
    QTest::newRow("all") << 100;
    QTest::newRow("as it was") << 40;
}

void TstDevOrders::progressControlSetsOnlyTheProgress() {
    QFETCH(int, percent);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QJsonObject before = order(QStringLiteral("7"));
    m_clock.advance(60'000);

    const HttpAnswer answer =
        dev(QStringLiteral("/dev/orders/progress"), {{"id", 7}, {"progressPercent", percent}});
    // A value of 100 does not complete the order, and 40 is not skipped as unchanged: in these
    // rows too the time moves and one event is published.
    QCOMPARE(answer.status, 200);
    QJsonObject now = order(QStringLiteral("7"));
    QCOMPARE(now, answer.json()["order"].toObject());
    QCOMPARE(now["progressPercent"], QJsonValue(percent));
    QCOMPARE(now["updatedAt"].toString(), nowIso());
    // Status, timeline and team stay as they were.
    now.remove("progressPercent");
    now.remove("updatedAt");
    QJsonObject was = before;
    was.remove("progressPercent");
    was.remove("updatedAt");
    QCOMPARE(now, was);

    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 1);
    QCOMPARE(ann->count(QStringLiteral("assignment.updated")), 0);
    QCOMPARE(ann->of(QStringLiteral("order.updated")).first()["serviceOrderId"], QJsonValue(7));
}

// An empty body is enough to create an order, so the rows state what each default turns into. The
// id is built from the store number, as in 10407 and "so_10407".
void TstDevOrders::createControlAddsAnOrderSilently_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("packageName");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("statusLabel");
    // The timeline's statuses, oldest first; the last one is current.
    QTest::addColumn<QStringList>("timeline");
    QTest::addColumn<int>("progressPercent");
    QTest::addColumn<bool>("started");

    const QString squad = QStringLiteral("Squad Raid Carry — Delta Frontier (PC)");
    // The highest store number in the fixture is 10406, on order 6, so the next one is 10406 + 1 =
    // 10407.
    QTest::newRow("defaults: the number after the highest")
        << QJsonObject{} << "so_10407" << squad << "PENDING"
        << "Pending" << QStringList{"ORDER_CONFIRMED", "PENDING"} << 0 << false;
    QTest::newRow("a number and package of its own")
        << QJsonObject{{"wooOrderId", 20000}, {"packageName", "Companion Duo — Delta Frontier (PC)"}}
        << "so_20000"
        << "Companion Duo — Delta Frontier (PC)"
        << "PENDING"
        << "Pending" << QStringList{"ORDER_CONFIRMED", "PENDING"} << 0 << false;
    // A number need not be above the highest; it just has to be free.
    QTest::newRow("a number below the highest")
        << QJsonObject{{"wooOrderId", 3}} << "so_3" << squad << "PENDING"
        << "Pending" << QStringList{"ORDER_CONFIRMED", "PENDING"} << 0 << false;
    // Of the rows here, this is the one with progress and a start time from the outset, since an
    // order in progress without them would not be believable.
    QTest::newRow("under way") << QJsonObject{{"status", "IN_PROGRESS"}} << "so_10407" << squad
                               << "IN_PROGRESS"
                               << "In progress" << QStringList{"ORDER_CONFIRMED", "IN_PROGRESS"} << 10
                               << true;
    // The timeline otherwise begins with ORDER_CONFIRMED followed by the status asked for. Here
    // the two are the same, and the entry must not appear twice.
    QTest::newRow("just confirmed") << QJsonObject{{"status", "ORDER_CONFIRMED"}} << "so_10407" << squad
                                    << "ORDER_CONFIRMED"
                                    << "Order confirmed" << QStringList{"ORDER_CONFIRMED"} << 0 << false;
    // No label is sent and the code is unknown, so the code itself serves as the label.
    QTest::newRow("a code the service does not know")
        << QJsonObject{{"status", "ON_HOLD"}} << "so_10407" << squad << "ON_HOLD"
        << "ON_HOLD" << QStringList{"ORDER_CONFIRMED", "ON_HOLD"} << 0 << false;
}

void TstDevOrders::createControlAddsAnOrderSilently() {
    QFETCH(QJsonObject, body);
    QFETCH(QString, id);
    QFETCH(QString, packageName);
    QFETCH(QString, status);
    QFETCH(QString, statusLabel);
    QFETCH(QStringList, timeline);
    QFETCH(int, progressPercent);
    QFETCH(bool, started);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QJsonArray before = orders();
    // Counts what had arrived before the order is made, including anything that comes with
    // connecting, so that only later messages matter below.
    const qsizetype received = ann->messages.size();
    m_clock.advance(60'000);

    const HttpAnswer answer = dev(QStringLiteral("/dev/orders/create"), body);
    QCOMPARE(answer.status, 200);
    const QJsonObject made = answer.json()["order"].toObject();
    QVERIFY(!answer.json().contains(QLatin1String("event")));
    QCOMPARE(made["id"].toString(), id);
    // Cuts off the three characters of "so_" and compares the rest as a number: "so_10407" gives
    // 10407. The column for the id thus covers both fields.
    QCOMPARE(made["wooOrderId"], QJsonValue(id.mid(3).toLongLong()));
    QCOMPARE(made["packageName"].toString(), packageName);
    QCOMPARE(made["status"].toString(), status);
    QCOMPARE(made["statusLabel"].toString(), statusLabel);
    QCOMPARE(made["createdAt"].toString(), nowIso());
    QCOMPARE(made["updatedAt"].toString(), nowIso());
    QCOMPARE(made["progressPercent"], QJsonValue(progressPercent));
    // The field has to be there with the value null. A missing field would read as undefined,
    // which is not equal to null, and the comparison would fail.
    QCOMPARE(made["startedAt"], started ? QJsonValue(nowIso()) : QJsonValue(QJsonValue::Null));
    QCOMPARE(made["team"].toArray(), QJsonArray{});
    QStringList steps;
    QStringList current;
    for (const QJsonValue &entry : made["timeline"].toArray()) {
        steps.append(entry["status"].toString());
        if (entry["current"].toBool())
            current.append(entry["status"].toString());
    }
    QCOMPARE(steps, timeline);
    // Exactly one entry is current and it is the one for the order's status. Collecting the
    // current entries in a list catches both none and more than one.
    QCOMPARE(current, QStringList{status});

    // Served to its owner first in the list, behind everything that was there.
    QCOMPARE(order(id), made);
    const QJsonArray after = orders();
    // The new order is at index 0, so an old one at index i must now be at i + 1, unchanged. The
    // loop below compares them one by one.
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.first().toObject(), made);
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i + 1), before.at(i));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders/") + id, m_bob).status, 404);

    // Not a word on the live channel: only the marker arrives.
    QCOMPARE(m_live.settled(ann)->messages.size(), received + 1);

    // The same number again is refused and adds nothing.
    QJsonObject again = body;
    // The number has to be given explicitly. The body with the defaults, sent again as it was,
    // would take the next free number, 10408, and succeed.
    again.insert("wooOrderId", made["wooOrderId"]);
    const HttpAnswer twice = dev(QStringLiteral("/dev/orders/create"), again);
    QCOMPARE(twice.status, 409);
    QCOMPARE(twice.json()["error"].toString(), QStringLiteral("ORDER_ALREADY_EXISTS"));
    QCOMPARE(orders(), after);
}

// Compares a created order with the orders of the demo fixture and then takes it through a first
// change and a reset. It guards against the control falling behind when fields are added to the
// fixture.
void TstDevOrders::createdOrderIsCompleteAndAdvances() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QJsonObject made = dev(QStringLiteral("/dev/orders/create"), {}).json()["order"].toObject();
    const QString id = made["id"].toString();
    QCOMPARE(id, QStringLiteral("so_10407"));
    // A further one takes the next number.
    QCOMPARE(dev(QStringLiteral("/dev/orders/create"), {}).json().value("order")["id"].toString(),
             QStringLiteral("so_10408"));

    // Every field a fixture order has, each of a kind some fixture order has
    // there (an id text or number, a start time text or null, ...).
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    // The path comes from the environment variable QUOLM_SOURCE_DIR, so the test needs it set to
    // the source directory. If it is not, the failure message shows the path that was tried.
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    const QJsonArray fixtureOrders = QJsonDocument::fromJson(demo.readAll())["orders"].toArray();
    QVERIFY(!fixtureOrders.isEmpty());
    // For each field name, the JSON types found in it over all fixture orders. A field that is
    // text in one order and null in another allows both, for example.
    QHash<QString, QSet<int>> kinds;
    for (const QJsonValue &fixtureOrder : fixtureOrders) {
        const QJsonObject fields = fixtureOrder.toObject();
        // QJsonObject keeps its keys sorted, so comparing the two lists compares the sets of
        // names, whatever order they were written in. Inside the loop this also requires the
        // fixture orders to agree with each other.
        QCOMPARE(made.keys(), fields.keys());
        QCOMPARE(made["serviceDetails"].toObject().keys(), fields["serviceDetails"].toObject().keys());
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            kinds[it.key()].insert(int(it.value().type()));
    }
    // The value itself may differ, but its type must have been seen in the fixture. The key is
    // given as the message, so a failure names the field.
    for (auto it = made.constBegin(); it != made.constEnd(); ++it)
        QVERIFY2(kinds.value(it.key()).contains(int(it.value().type())), qPrintable(it.key()));
    // The chat policy is that of an order nobody works on yet.
    const QJsonObject team =
        call("GET", QStringLiteral("/api/v1/orders/%1/messages?channel=team").arg(id), m_ann).json();
    QCOMPARE(team["items"].toArray(), QJsonArray{});
    // Nobody is assigned yet, so the team chat is closed with a reason, while the support chat
    // just below is open from the start.
    QCOMPARE(team["policy"]["writable"], QJsonValue(false));
    QCOMPARE(team["policy"]["readOnlyReason"].toString(), QStringLiteral("TEAM_CHAT_NO_ACTIVE_TEAM"));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/%1/messages?channel=support").arg(id), m_ann)
                 .json()
                 .value("policy")["writable"],
             QJsonValue(true));
    // The marker and one message that was there since the connection. The two orders made above
    // have added nothing.
    QCOMPARE(m_live.settled(ann)->messages.size(), 2);

    // The first change to it reaches the client as any other order's.
    m_clock.advance(60'000);
    const HttpAnswer advanced = dev(QStringLiteral("/dev/orders/advance"), {{"id", id}});
    QCOMPARE(advanced.status, 200);
    // Unlike the creation, advancing does report an event, delivered to Ann's one socket.
    QCOMPARE(advanced.json().value("event")["delivered"].toInt(), 1);
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 1);
    QCOMPARE(ann->of(QStringLiteral("order.updated")).first()["serviceOrderId"].toString(), id);
    const QJsonObject now = order(id);
    QCOMPARE(now["status"].toString(), QStringLiteral("CONTACT_PENDING"));
    // ORDER_CONFIRMED and PENDING from the creation, then CONTACT_PENDING. createdAt has to
    // survive the change, while updatedAt follows the clock that was moved a minute on.
    QCOMPARE(now["timeline"].toArray().size(), 3);
    QCOMPARE(now["createdAt"], made["createdAt"]);
    QCOMPARE(now["updatedAt"].toString(), nowIso());

    // A reset forgets the made orders.
    m_live.clear();
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    // Client calls after the reset use a fresh token, and the local variable keeps it apart from
    // m_ann. Both created orders are gone, which leaves the three of the fixture.
    const QString token = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders/") + id, token).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), token).json()["items"].toArray().size(), 3);
}

// One table for the three controls that check their bodies strictly. Each row breaks one rule and
// leaves the rest of the body valid, so that the expected code can only come from that rule.
void TstDevOrders::orderControlsRefuseBadBodies_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString team = QStringLiteral("/dev/orders/team");
    const QString progress = QStringLiteral("/dev/orders/progress");
    const QString create = QStringLiteral("/dev/orders/create");
    // Built by hand, one member above the accepted ten. The comma goes in front of every member
    // but the first, which keeps the text valid JSON; otherwise the row would be refused for the
    // wrong reason.
    QByteArray eleven = R"({"id":6,"members":[)";
    for (int i = 0; i < 11; ++i)
        eleven += (i ? "," : "") + QByteArray(R"({"displayName":"M)") + QByteArray::number(i) + "\"}";
    eleven += "]}";

    QTest::newRow("team: not JSON") << team << QByteArray("id=6") << 400 << "INVALID_REQUEST";
    QTest::newRow("team: no id") << team << QByteArray(R"({"members":[]})") << 400 << "INVALID_REQUEST";
    QTest::newRow("team: no members") << team << QByteArray(R"({"id":6})") << 400 << "INVALID_REQUEST";
    QTest::newRow("team: members not a list")
        << team << QByteArray(R"({"id":6,"members":{"displayName":"Ash"}})") << 400 << "INVALID_REQUEST";
    QTest::newRow("team: eleven members") << team << eleven << 400 << "INVALID_REQUEST";
    QTest::newRow("team: a member that is a name")
        << team << QByteArray(R"({"id":6,"members":["Ash"]})") << 400 << "INVALID_REQUEST";
    QTest::newRow("team: a member without a name")
        << team << QByteArray(R"({"id":6,"members":[{"presence":"online"}]})") << 400 << "INVALID_REQUEST";
    // The first member is fine and the second is not. The whole request has to be checked before
    // anything is stored, or Ash would already be in the team when the refusal is sent.
    QTest::newRow("team: a blank name after a good one")
        << team << QByteArray(R"({"id":6,"members":[{"displayName":"Ash"},{"displayName":"  "}]})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("team: a presence that is not text")
        << team << QByteArray(R"({"id":6,"members":[{"displayName":"Ash","presence":true}]})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("team: an empty role")
        << team << QByteArray(R"({"id":6,"members":[{"displayName":"Ash","role":""}]})") << 400
        << "INVALID_REQUEST";
    // The recorded members do have a status, but it cannot be set through this control. Sending a
    // recorded team back unchanged is therefore refused.
    QTest::newRow("team: an unknown member field")
        << team << QByteArray(R"({"id":6,"members":[{"displayName":"Ash","status":"ready"}]})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("team: an unknown field")
        << team << QByteArray(R"({"id":6,"members":[],"presence":"online"})") << 400 << "INVALID_REQUEST";
    // The body is valid here, so the request gets as far as looking for the order.
    QTest::newRow("team: unknown order")
        << team << QByteArray(R"({"id":99,"members":[]})") << 404 << "ORDER_NOT_FOUND";

    QTest::newRow("progress: not JSON") << progress << QByteArray("[75]") << 400 << "INVALID_REQUEST";
    QTest::newRow("progress: no id") << progress << QByteArray(R"({"progressPercent":75})") << 400
                                     << "INVALID_REQUEST";
    QTest::newRow("progress: none given")
        << progress << QByteArray(R"({"id":7})") << 400 << "INVALID_REQUEST";
    QTest::newRow("progress: above 100")
        << progress << QByteArray(R"({"id":7,"progressPercent":101})") << 400 << "INVALID_REQUEST";
    QTest::newRow("progress: below 0")
        << progress << QByteArray(R"({"id":7,"progressPercent":-1})") << 400 << "INVALID_REQUEST";
    // Only whole numbers from 0 to 100 are accepted, and 50.5 is neither rounded nor cut off.
    QTest::newRow("progress: a fraction")
        << progress << QByteArray(R"({"id":7,"progressPercent":50.5})") << 400 << "INVALID_REQUEST";
    QTest::newRow("progress: as text")
        << progress << QByteArray(R"({"id":7,"progressPercent":"50"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("progress: an unknown field")
        << progress << QByteArray(R"({"id":7,"progressPercent":50,"status":"ISSUE"})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("progress: unknown order")
        << progress << QByteArray(R"({"id":99,"progressPercent":50})") << 404 << "ORDER_NOT_FOUND";

    QTest::newRow("create: not JSON") << create << QByteArray("status=PENDING") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a list") << create << QByteArray("[]") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: number 0")
        << create << QByteArray(R"({"wooOrderId":0})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a fractional number")
        << create << QByteArray(R"({"wooOrderId":10500.5})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a number as text")
        << create << QByteArray(R"({"wooOrderId":"10500"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a blank package")
        << create << QByteArray(R"({"packageName":" "})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a package that is not text")
        << create << QByteArray(R"({"packageName":5})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: an empty status")
        << create << QByteArray(R"({"status":""})") << 400 << "INVALID_REQUEST";
    QTest::newRow("create: a status that is not text")
        << create << QByteArray(R"({"status":3})") << 400 << "INVALID_REQUEST";
    // The id cannot be chosen, since it is derived from the store number; to get "so_1" one would
    // send the number 1.
    QTest::newRow("create: an unknown field")
        << create << QByteArray(R"({"id":"so_1"})") << 400 << "INVALID_REQUEST";
    // Order 6 holds this store number although its id is not "so_10406". Looking for the derived
    // id alone would miss the clash, so the numbers themselves have to be compared.
    QTest::newRow("create: a store number taken")
        << create << QByteArray(R"({"wooOrderId":10406})") << 409 << "ORDER_ALREADY_EXISTS";
}

void TstDevOrders::orderControlsRefuseBadBodies() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QJsonArray before = orders();
    const qsizetype received = ann->messages.size();
    // Without this step an order stamped anew by a refused request could carry the same time as
    // before, and the comparison of the lists would not notice.
    m_clock.advance(60'000);

    const HttpAnswer answer = m_harness.send("POST", path, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // Nothing changed, not even a time, and nothing was published.
    QCOMPARE(orders(), before);
    // Only the marker of settled() may have been added, so the refused request published nothing
    // at all, whatever the type.
    QCOMPARE(m_live.settled(ann)->messages.size(), received + 1);
}

void TstDevOrders::generateReplacesTheOrders() {
    QCOMPARE(dev(QStringLiteral("/dev/orders/generate"), {{"count", 1000}}).status, 200);
    const QJsonArray items =
        call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray();
    // Exactly 1000 and not 1003: the three orders of the fixture are replaced, not added to.
    QCOMPARE(items.size(), 1000);
    QSet<QString> ids;
    QSet<QString> statuses;
    for (const QJsonValue &item : items) {
        ids.insert(idOf(item["id"]));
        statuses.insert(item["status"].toString());
        const QJsonArray timeline = item["timeline"].toArray();
        // The status and the timeline are generated separately for each order but must agree: one
        // current entry, and the last entry has the order's status.
        QCOMPARE(std::count_if(timeline.begin(), timeline.end(),
                               [](const QJsonValue &entry) { return entry["current"].toBool(); }),
                 1);
        QCOMPARE(timeline.last()["status"], item["status"]);
    }
    // A set drops duplicates, so 1000 ids in it means that they are all different. In the same
    // way, the next line requires 14 different statuses to occur.
    QCOMPARE(ids.size(), 1000);
    QCOMPARE(statuses.size(), 14);
    // The generated orders belong to Ann, and Bob's list stays empty.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), m_bob).json()["items"].toArray().size(), 0);
    QCOMPARE(dev(QStringLiteral("/dev/orders/generate"), {{"count", -1}}).status, 400);

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    const QString again = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), again).json()["items"].toArray().size(), 3);
}

// Each fault is set once and then met by four equal requests, which shows both that it strikes and
// when it stops. Without "times" a fault is used once, with 2 it is used twice, and 0 means that
// it lasts until a reset.
void TstDevOrders::faults_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // The answers of four requests in a row: status, then "json" or "html".
    QTest::addColumn<QStringList>("answers");

    const QString orders = QStringLiteral("/api/v1/client/orders");
    QTest::newRow("once by default") << QJsonObject{{"method", "GET"}, {"path", orders}, {"status", 503}}
                                     << "GET" << orders
                                     << QStringList{"503 json", "200 json", "200 json", "200 json"};
    QTest::newRow("not JSON")
        << QJsonObject{{"method", "GET"}, {"path", orders}, {"status", 502}, {"notJson", true}} << "GET"
        << orders << QStringList{"502 html", "200 json", "200 json", "200 json"};
    QTest::newRow("a 200 that is not JSON")
        << QJsonObject{{"method", "GET"}, {"path", orders}, {"status", 200}, {"notJson", true}} << "GET"
        << orders << QStringList{"200 html", "200 json", "200 json", "200 json"};
    QTest::newRow("twice") << QJsonObject{{"method", "GET"}, {"path", orders}, {"status", 500}, {"times", 2}}
                           << "GET" << orders << QStringList{"500 json", "500 json", "200 json", "200 json"};
    QTest::newRow("until reset")
        << QJsonObject{{"method", "GET"}, {"path", orders}, {"status", 500}, {"times", 0}} << "GET" << orders
        << QStringList{"500 json", "500 json", "500 json", "500 json"};
    QTest::newRow("another method") << QJsonObject{{"method", "POST"}, {"path", orders}, {"status", 500}}
                                    << "GET" << orders
                                    << QStringList{"200 json", "200 json", "200 json", "200 json"};
    // The path has to match as a whole. A fault on one order does not strike the list, although
    // the list's path is the beginning of the fault's path.
    QTest::newRow("another path") << QJsonObject{{"method", "GET"}, {"path", orders + "/6"}, {"status", 500}}
                                  << "GET" << orders
                                  << QStringList{"200 json", "200 json", "200 json", "200 json"};
    // The first request fails and the other three are answered by the handler: one real decision
    // and two replays, as they share a request id.
    QTest::newRow("decision never reaches its handler")
        << QJsonObject{{"method", "POST"},
                       {"path", "/api/v1/worker/orders/6/customer-decision"},
                       {"status", 500}}
        << "POST"
        << "/api/v1/worker/orders/6/customer-decision"
        << QStringList{"500 json", "200 json", "200 json", "200 json"};
}

void TstDevOrders::faults() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QStringList, answers);
    QCOMPARE(dev(QStringLiteral("/dev/faults"), fault).status, 200);

    QStringList seen;
    // The body is the same in each round and goes along with the GET rows too, where the answers
    // do not depend on it. The fixed id "f1" is what turns the later decisions into replays.
    for (int i = 0; i < 4; ++i) {
        const HttpAnswer answer = call(method.toLatin1(), path, m_ann,
                                       compact({{"decision", "confirm"}, {"clientRequestId", "f1"}}));
        // A document that is null could not be parsed as JSON. The status cannot replace this
        // check, since one row answers with 200 and a page that is not JSON.
        const bool json = !answer.document().isNull();
        seen.append(QStringLiteral("%1 %2").arg(answer.status).arg(json ? "json" : "html"));
        if (json && answer.status != 200)
            QCOMPARE(answer.json()["error"].toString(), QStringLiteral("DEV_FAULT"));
    }
    QCOMPARE(seen, answers);
    // A failed decision changed nothing: the retry was the first to be heard.
    if (path.endsWith(QLatin1String("customer-decision"))) {
        const QJsonArray decisions =
            m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray();
        // Four requests were sent and three are logged. If the failed one had reached the handler,
        // the log would have four entries, and the first 200 would be a replay.
        QCOMPARE(decisions.size(), 3);
        QVERIFY(!decisions.first()["replayed"].toBool());
    }

    // The /dev/ controls never fail, and a reset takes every fault back.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "POST"}, {"path", "/dev/reset"}, {"status", 500}})
                 .status,
             400);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    // This covers the fault with times 0 as well, which would otherwise go on failing the request
    // below.
    QCOMPARE(m_harness.send("GET", QStringLiteral("/dev/faults")).json()["faults"].toArray().size(), 0);
    // A new token and a new request id, "f2". In the decision row order 6 was completed by "f1";
    // it can be confirmed again only because the reset brought back the fixture's state.
    QCOMPARE(call(method.toLatin1(), path,
                  m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret")),
                  compact({{"decision", "confirm"}, {"clientRequestId", "f2"}}))
                 .status,
             200);
}

void TstDevOrders::faultDelayHoldsTheAnswer() {
    // The answer comes no sooner than the delay asked for, with the fault's
    // status; the next request is served at once and for real.
    QCOMPARE(dev(QStringLiteral("/dev/faults"),
                 {{"method", "GET"}, {"path", "/health"}, {"status", 504}, {"delayMs", 150}})
                 .status,
             200);
    // Real time and not the manual clock, which nobody advances while the request is waiting. Only
    // the lower bound is checked, because a busy machine may make the answer later but never
    // earlier than asked.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_harness.send("GET", QStringLiteral("/health")).status, 504);
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(m_harness.send("GET", QStringLiteral("/health")).status, 200);
}

void TstDevOrders::passThroughOnlyDelays() {
    // A slow server: the answer waits, then is the handler's own.
    QCOMPARE(dev(QStringLiteral("/dev/faults"),
                 {{"method", "GET"}, {"path", "/health"}, {"passThrough", true}, {"delayMs", 150}})
                 .status,
             200);
    // Started after the fault is set and right before the request, so the time taken by setting it
    // does not count towards the delay.
    QElapsedTimer clock;
    clock.start();
    const auto slow = m_harness.send("GET", QStringLiteral("/health"));
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(slow.status, 200);
    // The held answer has to equal one from the same handler without the fault, which was used up
    // by the first request.
    QCOMPARE(slow.body, m_harness.send("GET", QStringLiteral("/health")).body);
    // Without passThrough the status is still required.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "GET"}, {"path", "/health"}}).status, 400);
    // The number 1 is not taken for true. The flag has to be a JSON boolean, so this request
    // counts as having neither a status nor permission to go without one.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "GET"}, {"path", "/health"}, {"passThrough", 1}})
                 .status,
             400);
}

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without a GUI
// application. The .moc file is included below because a class with Q_OBJECT is defined in this
// source file and its generated code needs that definition.
QTEST_GUILESS_MAIN(TstDevOrders)
#include "tst_devorders.moc"
