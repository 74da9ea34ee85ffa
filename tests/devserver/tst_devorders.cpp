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

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject account(const char *id, const char *username, const char *password) {
    return {
        {"id", id},           {"username", username}, {"displayName", QString::fromLatin1(id)},
        {"role", "customer"}, {"status", "active"},   {"passwordHash", PasswordHash::create(password, 1000)}};
}

// Ann owns every order; Bob owns none. Order 6 awaits confirmation with a
// completion record of its own; "a b" has a space in its id.
QByteArray fixture() {
    const QJsonObject team{{"displayName", "Kestrel"}, {"status", "ready"}, {"presence", "online"}};
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders",
         QJsonArray{
             QJsonObject{
                 {"id", 6},
                 {"status", "AWAITING_CONFIRMATION"},
                 {"team", QJsonArray{team, QJsonObject{{"displayName", "Nova"}, {"presence", "offline"}}}},
                 {"timeline",
                  QJsonArray{QJsonObject{{"status", "AWAITING_CONFIRMATION"}, {"current", true}}}},
                 {"voiceAvailable", true},
                 {"supportAvailable", true},
                 {"teamChatWritable", true}},
             QJsonObject{{"id", 7},
                         {"status", "IN_PROGRESS"},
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

QString idOf(const QJsonValue &id) {
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

} // namespace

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
    void generateReplacesTheOrders();
    void faults_data();
    void faults();
    void faultDelayHoldsTheAnswer();

private:
    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QByteArray &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body);
    }
    HttpAnswer dev(const QString &path, const QJsonObject &body) {
        return m_harness.send("POST", path, compact(body));
    }
    QJsonObject order(const QString &id) {
        return call("GET", QStringLiteral("/api/v1/client/orders/") + id, m_ann).json()["order"].toObject();
    }

    DevServerHarness m_harness;
    quolm::test::ManualClock m_clock;
    quolm::test::LiveSockets m_live{m_harness};
    QString m_ann;
    QString m_bob;
};

void TstDevOrders::init() {
    QString error;
    QVERIFY2(m_harness.startSignedIn(fixture(), m_clock, &m_ann, &m_bob, &error), qPrintable(error));
}

void TstDevOrders::cleanup() {
    m_live.clear();
    m_harness.reset();
}

// --- Completion review -------------------------------------------------------

void TstDevOrders::completionRecordAndScreenshots() {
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
            QCOMPARE(shot.status, 200);
            QCOMPARE(shot.contentType, QByteArrayLiteral("image/png"));
            QImage image;
            QVERIFY2(image.loadFromData(shot.body, "PNG"), qPrintable(id.toString()));
            QCOMPARE(image.size(), QSize(2, 2));
            colours.append(image.pixelColor(1, 1).name());
        }
    }
    QCOMPARE(colours.size(), 4);

    // An order awaiting confirmation without a record of its own gets one,
    // whose screenshots are served too; the space in its id is percent-encoded.
    const QJsonObject made = call("GET", QStringLiteral("/api/v1/worker/orders/a%20b"), m_ann).json();
    QCOMPARE(made["serviceOrderId"].toString(), QStringLiteral("a b"));
    QCOMPARE(made["completions"].toArray().size(), 2);
    const QString madeShot = made["completions"][1]["evidenceIds"][0].toString();
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/worker/evidence/") + QUrl::toPercentEncoding(madeShot), m_ann)
            .status,
        200);

    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/worker/orders/7"), m_ann).json()["completions"].toArray().size(),
        0);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/evidence/ev_zz"), m_ann).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/evidence/ev_a1"), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/orders/6"), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/worker/orders/6"), QString()).status, 401);
}

void TstDevOrders::decisionRules_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("orderStatus");

    const QString longest(2000, QLatin1Char('x'));
    QTest::newRow("confirm completes")
        << "ann"
        << "6" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r1"}} << 200 << ""
        << "COMPLETED";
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
    QTest::newRow("no client request id")
        << "ann"
        << "6" << QJsonObject{{"decision", "confirm"}} << 400 << "INVALID_REQUEST"
        << "AWAITING_CONFIRMATION";
    QTest::newRow("not awaiting confirmation")
        << "ann"
        << "7" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r7"}} << 409
        << "ORDER_NOT_AWAITING_CONFIRMATION"
        << "IN_PROGRESS";
    QTest::newRow("another account's order")
        << "bob"
        << "6" << QJsonObject{{"decision", "confirm"}, {"clientRequestId", "r8"}} << 404 << "ORDER_NOT_FOUND"
        << "AWAITING_CONFIRMATION";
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
    m_clock.advance(60'000);

    const HttpAnswer answer =
        call("POST", QStringLiteral("/api/v1/worker/orders/%1/customer-decision").arg(orderPath),
             who == QLatin1String("ann") ? m_ann : m_bob, compact(body));
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);

    const QString orderId = QUrl::fromPercentEncoding(orderPath.toLatin1());
    const QJsonObject now = order(QString::fromLatin1(orderPath.toLatin1()));
    QCOMPARE(now["status"].toString(), orderStatus);
    // Only a decision that took effect reaches the live channel.
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), status == 200 ? 1 : 0);
    if (status == 200)
        QCOMPARE(idOf(ann->messages.at(ann->messages.size() - 2)["serviceOrderId"]), orderId);

    const QJsonObject record =
        call("GET", QStringLiteral("/api/v1/worker/orders/") + orderPath, m_ann).json();
    const bool disputed = status == 200 && body["decision"] == QJsonValue("dispute");
    QCOMPARE(record["customerDispute"]["reason"].toString(),
             disputed ? body["reason"].toString() : QString());
    if (orderStatus == QLatin1String("COMPLETED")) {
        QCOMPARE(now["completedAt"].toString(),
                 QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
        QCOMPARE(now["timeline"].toArray().last()["status"].toString(), QStringLiteral("COMPLETED"));
        QVERIFY(now["timeline"].toArray().last()["current"].toBool());
    }

    // The decision is listed with what was sent and what it was answered.
    const QJsonArray decisions =
        m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray();
    QCOMPARE(decisions.size(), 1);
    QCOMPARE(decisions.first()["status"].toInt(), status);
    QCOMPARE(decisions.first()["decision"], body["decision"]);
    QCOMPARE(decisions.first()["clientRequestId"].toString(), body["clientRequestId"].toString());
    QCOMPARE(decisions.first()["serviceOrderId"].toString(), orderId);
}

void TstDevOrders::repeatedClientRequestIdTakesEffectOnce() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QString path = QStringLiteral("/api/v1/worker/orders/6/customer-decision");
    const QByteArray dispute =
        compact({{"decision", "dispute"}, {"reason", "Missing run"}, {"clientRequestId", "d1"}});
    const HttpAnswer first = call("POST", path, m_ann, dispute);
    QCOMPARE(first.status, 200);
    m_clock.advance(1000);
    const QString updatedAt = order(QStringLiteral("6"))["updatedAt"].toString();

    // The retry is answered as the first time and changes nothing.
    const HttpAnswer again = call("POST", path, m_ann, dispute);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json()["customerDispute"], first.json()["customerDispute"]);
    QVERIFY(again.json()["replayed"].toBool());
    QCOMPARE(order(QStringLiteral("6"))["updatedAt"].toString(), updatedAt);
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 1);

    // The same id with another decision is refused; a new id confirms.
    const HttpAnswer reused =
        call("POST", path, m_ann, compact({{"decision", "confirm"}, {"clientRequestId", "d1"}}));
    QCOMPARE(reused.status, 409);
    QCOMPARE(reused.json()["error"].toString(), QStringLiteral("CLIENT_REQUEST_ID_REUSED"));
    QCOMPARE(order(QStringLiteral("6"))["status"].toString(), QStringLiteral("AWAITING_CONFIRMATION"));
    const QByteArray confirm = compact({{"decision", "confirm"}, {"clientRequestId", "c1"}});
    QCOMPARE(call("POST", path, m_ann, confirm).status, 200);
    // A retry after the order has moved on still gets the first answer.
    QCOMPARE(call("POST", path, m_ann, confirm).status, 200);
    QCOMPARE(order(QStringLiteral("6"))["timeline"].toArray().size(), 2);
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 2);

    const QJsonArray decisions =
        m_harness.send("GET", QStringLiteral("/dev/orders/decisions")).json()["decisions"].toArray();
    QStringList seen;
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
    QTest::newRow("blank message") << "6" << QByteArray(R"({"message":" \n ","channel":"team"})") << 400
                                   << "MESSAGE_REQUIRED";
    QTest::newRow("unknown channel") << "6" << QByteArray(R"({"message":"Hi","channel":"voice"})") << 400
                                     << "INVALID_CHANNEL";
    QTest::newRow("not JSON") << "6" << QByteArray("message=Hi") << 400 << "INVALID_REQUEST";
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

    MessageBook &book = m_harness.data().messages();
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    const QJsonArray stored = book.conversation(orderPath, sent["channel"].toString());
    QCOMPARE(stored.size(), status == 201 ? 1 : 0);
    if (status == 201) {
        const QJsonObject item = answer.json()["item"].toObject();
        QCOMPARE(stored.first().toObject(), item);
        QCOMPARE(item["message"], sent["message"]);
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
        QVERIFY(!voice.contains(QLatin1String("browserFallbackUrl")));
        return;
    }
    const QUrl lobby(voice["browserFallbackUrl"].toString());
    QCOMPARE(lobby.adjusted(QUrl::RemovePath), m_harness.baseUrl());
    QCOMPARE(lobby.path(QUrl::FullyEncoded), QStringLiteral("/voice-lobby/") + orderPath);
    const HttpAnswer page = m_harness.send("GET", lobby);
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains(QUrl::fromPercentEncoding(orderPath.toLatin1()).toUtf8()));

    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/%1/voice/access").arg(orderPath), m_bob).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/%1/voice/access").arg(orderPath), QString()).status,
             401);
}

// --- /dev/ controls -----------------------------------------------------------

void TstDevOrders::statusControlSetsAnyCode() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 7}, {"status", "REFUNDED"}}).status, 200);
    QCOMPARE(order(QStringLiteral("7"))["statusLabel"].toString(), QStringLiteral("Refunded"));
    const HttpAnswer unknown = dev(QStringLiteral("/dev/orders/status"),
                                   {{"id", 7}, {"status", "ON_HOLD"}, {"statusLabel", "On hold"}});
    QCOMPARE(unknown.status, 200);
    const QJsonObject now = order(QStringLiteral("7"));
    QCOMPARE(now["status"].toString(), QStringLiteral("ON_HOLD"));
    QCOMPARE(now["statusLabel"].toString(), QStringLiteral("On hold"));
    const QJsonArray timeline = now["timeline"].toArray();
    QCOMPARE(timeline.size(), 2);
    QVERIFY(!timeline.first()["current"].toBool());
    QVERIFY(timeline.last()["current"].toBool());
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("order.updated")), 2);

    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 99}, {"status", "ISSUE"}}).status, 404);
    QCOMPARE(dev(QStringLiteral("/dev/orders/status"), {{"id", 7}}).status, 400);
}

void TstDevOrders::presenceControlPublishesAssignmentUpdated() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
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
    QCOMPARE(m_live.settled(ann)->count(QStringLiteral("assignment.updated")), 2);
    QCOMPARE(ann->count(QStringLiteral("order.updated")), 0);

    const HttpAnswer stranger =
        dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", "Ghost"}, {"presence", "online"}});
    QCOMPARE(stranger.status, 404);
    QCOMPARE(stranger.json()["error"].toString(), QStringLiteral("MEMBER_NOT_FOUND"));
    QCOMPARE(dev(QStringLiteral("/dev/orders/presence"), {{"id", 6}, {"member", 2}, {"presence", "online"}})
                 .status,
             404);
}

void TstDevOrders::generateReplacesTheOrders() {
    QCOMPARE(dev(QStringLiteral("/dev/orders/generate"), {{"count", 1000}}).status, 200);
    const QJsonArray items =
        call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray();
    QCOMPARE(items.size(), 1000);
    QSet<QString> ids;
    QSet<QString> statuses;
    for (const QJsonValue &item : items) {
        ids.insert(idOf(item["id"]));
        statuses.insert(item["status"].toString());
        const QJsonArray timeline = item["timeline"].toArray();
        QCOMPARE(std::count_if(timeline.begin(), timeline.end(),
                               [](const QJsonValue &entry) { return entry["current"].toBool(); }),
                 1);
        QCOMPARE(timeline.last()["status"], item["status"]);
    }
    QCOMPARE(ids.size(), 1000);
    QCOMPARE(statuses.size(), 14);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), m_bob).json()["items"].toArray().size(), 0);
    QCOMPARE(dev(QStringLiteral("/dev/orders/generate"), {{"count", -1}}).status, 400);

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    const QString again = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), again).json()["items"].toArray().size(), 3);
}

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
    QTest::newRow("another path") << QJsonObject{{"method", "GET"}, {"path", orders + "/6"}, {"status", 500}}
                                  << "GET" << orders
                                  << QStringList{"200 json", "200 json", "200 json", "200 json"};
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
    for (int i = 0; i < 4; ++i) {
        const HttpAnswer answer = call(method.toLatin1(), path, m_ann,
                                       compact({{"decision", "confirm"}, {"clientRequestId", "f1"}}));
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
        QCOMPARE(decisions.size(), 3);
        QVERIFY(!decisions.first()["replayed"].toBool());
    }

    // The /dev/ controls never fail, and a reset takes every fault back.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "POST"}, {"path", "/dev/reset"}, {"status", 500}})
                 .status,
             400);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    QCOMPARE(m_harness.send("GET", QStringLiteral("/dev/faults")).json()["faults"].toArray().size(), 0);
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
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_harness.send("GET", QStringLiteral("/health")).status, 504);
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(m_harness.send("GET", QStringLiteral("/health")).status, 200);
}

QTEST_GUILESS_MAIN(TstDevOrders)
#include "tst_devorders.moc"
