#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"
#include "LiveSockets.h"
#include "PasswordHash.h"
#include "RealtimeHub.h"
#include "support/ManualClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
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

QJsonObject account(const char *id, const char *username, const char *password, const char *name) {
    return {
        {"id", id},           {"username", username}, {"displayName", name},
        {"role", "customer"}, {"status", "active"},   {"passwordHash", PasswordHash::create(password, 1000)}};
}

QJsonObject message(const char *role, const char *name, const char *at, const QString &text) {
    return {{"senderRole", role}, {"senderDisplayName", name}, {"createdAt", at}, {"message", text}};
}

const QString agent = QStringLiteral("Mira · Quolm Support");
// An id that needs percent-encoding in a path: a space, "#" and a non-ASCII
// letter.
const QString oddId = QStringLiteral("so #7 ü");
const QString oddPath = QStringLiteral("so%20%237%20%C3%BC");

// Ann owns every order; Bob owns none. Order 6 has a team and both
// conversations: the last two staff messages of the team's (with a reply of
// Ann's between them) and the newest support answer are unread. Order 7 has no team and no messages, and its
// support is closed. The odd id has a support conversation Ann has read.
QJsonArray historySection() {
    return QJsonArray{
        QJsonObject{
            {"serviceOrderId", 6},
            {"channel", "team"},
            {"unread", 2},
            {"items", QJsonArray{message("worker", "Kestrel", "2025-03-01T10:00:00Z", "Queue is up"),
                                 message("client", "Ann Able", "2025-03-01T10:02:00Z", "On my way"),
                                 message("worker", "Nova", "2025-03-02T09:00:00Z",
                                         QStringLiteral("¿Listo para la segunda ronda?")),
                                 message("client", "Ann Able", "2025-03-02T09:01:00Z", QStringLiteral("Sí")),
                                 message("worker", "Kestrel", "2025-03-02T09:05:00Z", "GG")}}},
        QJsonObject{{"serviceOrderId", 6},
                    {"channel", "support"},
                    {"unread", 1},
                    {"items", QJsonArray{message("client", "Ann Able", "2025-03-01T11:00:00Z", "Hi support"),
                                         message("support", "Mira · Quolm Support", "2025-03-01T11:30:00Z",
                                                 QStringLiteral("Здравствуйте! How can we help?"))}}},
        QJsonObject{{"serviceOrderId", oddId},
                    {"channel", "support"},
                    {"items", QJsonArray{message("client", "Ann Able", "2025-03-03T08:00:00Z", "Question"),
                                         message("support", "Mira · Quolm Support", "2025-03-03T08:10:00Z",
                                                 QStringLiteral("回答"))}}},
    };
}

QJsonObject fixtureObject() {
    const QJsonArray team{QJsonObject{{"displayName", "Kestrel"}, {"presence", "online"}},
                          QJsonObject{{"displayName", "Nova"}, {"presence", "online"}}};
    return {
        {"account", QJsonObject{{"id", "acct_ann"}, {"displayName", "Ann Able"}}},
        {"orders", QJsonArray{QJsonObject{{"id", 6},
                                          {"status", "IN_PROGRESS"},
                                          {"updatedAt", "2025-03-02T09:05:00Z"},
                                          {"team", team},
                                          {"supportAvailable", true},
                                          {"teamChatWritable", true},
                                          {"teamChatWritableUntil", "2025-03-04T12:00:00Z"},
                                          {"teamChatReadOnlyReason", QJsonValue::Null}},
                              QJsonObject{{"id", 7},
                                          {"status", "PENDING"},
                                          {"team", QJsonArray{}},
                                          {"supportAvailable", false},
                                          {"teamChatWritable", false},
                                          {"teamChatWritableUntil", QJsonValue::Null},
                                          {"teamChatReadOnlyReason", "TEAM_CHAT_NO_ACTIVE_TEAM"}},
                              QJsonObject{{"id", oddId},
                                          {"status", "TEAM_READY"},
                                          {"team", QJsonArray{QJsonObject{{"displayName", "Rook"}}}},
                                          {"supportAvailable", true},
                                          {"teamChatWritable", true}}}},
        {"messages", historySection()},
        {"voice", QJsonObject{{"signerConfigured", true}, {"coordinatorConfigured", true}}},
        {"auth", QJsonObject{{"accounts",
                              QJsonArray{account("acct_ann", "ann@quolm.test", "ann-secret", "Ann Able"),
                                         account("acct_bob", "bob@quolm.test", "bob-secret", "Bob Brook")}}}},
    };
}

QString idOf(const QJsonValue &id) {
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

// "order:channel" -> unreadCount of an unread answer's items.
QMap<QString, int> unreadItems(const QJsonObject &answer) {
    QMap<QString, int> items;
    for (const QJsonValue &item : answer["items"].toArray())
        items.insert(idOf(item["serviceOrderId"]) + ':' + item["channel"].toString(),
                     item["unreadCount"].toInt());
    return items;
}

} // namespace

class TstDevMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void unreadAndConversationsFromTheFixture();
    void readMarkingLowersUnread();
    void readRefusals_data();
    void readRefusals();
    void conversationAnswers_data();
    void conversationAnswers();
    void orderChatControlChangesThePolicy();
    void orderChatControlRefusals_data();
    void orderChatControlRefusals();

    void customerMessagePublishesMessageCreated();
    void devPostWritesAsStaffOrCustomer_data();
    void devPostWritesAsStaffOrCustomer();
    void devPostRefusals_data();
    void devPostRefusals();
    void seedFillsALongConversation();
    void seedRefusals_data();
    void seedRefusals();

    void translate_data();
    void translate();
    void translateDelayLetsOthersThrough();
    void translatorControlRefusals_data();
    void translatorControlRefusals();

    void resetRestoresTheChat();
    void fixtureProblems_data();
    void fixtureProblems();
    void demoFixtureHasLivelyConversations();

private:
    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QByteArray &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body);
    }
    HttpAnswer dev(const QString &path, const QJsonObject &body) {
        return m_harness.send("POST", path, compact(body));
    }
    QJsonObject devGet(const QString &path) { return m_harness.send("GET", path).json(); }
    QJsonObject unread(const QString &token) {
        return call("GET", QStringLiteral("/api/v1/messages/unread"), token).json();
    }
    QJsonArray items(const QString &orderPath, const QString &channel) {
        return call("GET", QStringLiteral("/api/v1/orders/%1/messages?channel=%2").arg(orderPath, channel),
                    m_ann)
            .json()["items"]
            .toArray();
    }
    HttpAnswer markRead(const QString &orderPath, const QJsonObject &body) {
        return call("POST", QStringLiteral("/api/v1/orders/%1/messages/read").arg(orderPath), m_ann,
                    compact(body));
    }
    QJsonArray reads() { return devGet(QStringLiteral("/dev/messages/reads"))["reads"].toArray(); }

    DevServerHarness m_harness;
    quolm::test::ManualClock m_clock;
    quolm::test::LiveSockets m_live{m_harness};
    QString m_ann;
    QString m_bob;
};

void TstDevMessages::init() {
    QString error;
    QVERIFY2(m_harness.start(compact(fixtureObject()), &error), qPrintable(error));
    m_harness.setClock(m_clock);
    m_ann = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    m_bob = m_harness.signIn(QStringLiteral("bob@quolm.test"), QStringLiteral("bob-secret"));
    QVERIFY(!m_ann.isEmpty() && !m_bob.isEmpty());
}

void TstDevMessages::cleanup() {
    m_live.clear();
    m_harness.reset();
}

// --- Reading ------------------------------------------------------------------

void TstDevMessages::unreadAndConversationsFromTheFixture() {
    const QJsonObject counts = unread(m_ann);
    QCOMPARE(counts["totalUnread"].toInt(), 3);
    QCOMPARE(counts["teamUnread"].toInt(), 2);
    QCOMPARE(counts["supportUnread"].toInt(), 1);
    // Only conversations with something unread are listed, with the order's
    // id as the order record has it (a number here).
    QCOMPARE(unreadItems(counts), (QMap<QString, int>{{"6:team", 2}, {"6:support", 1}}));
    QVERIFY(counts["items"][0]["serviceOrderId"].isDouble());

    const QJsonArray summaries =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), m_ann).json()["items"].toArray();
    QMap<QString, QJsonObject> byPair;
    for (const QJsonValue &summary : summaries)
        byPair.insert(idOf(summary["serviceOrderId"]) + ':' + summary["channel"].toString(),
                      summary.toObject());
    // Order 7 has no messages and no summary; the odd id's conversation is
    // read but still summed up.
    QCOMPARE(byPair.keys(), (QStringList{"6:support", "6:team", oddId + ":support"}));
    QCOMPARE(byPair["6:team"], (QJsonObject{{"serviceOrderId", 6},
                                            {"channel", "team"},
                                            {"unreadCount", 2},
                                            {"lastMessageAt", "2025-03-02T09:05:00Z"},
                                            {"lastMessage", "GG"},
                                            {"senderRole", "worker"},
                                            {"senderDisplayName", "Kestrel"}}));
    QCOMPARE(byPair["6:support"]["senderDisplayName"].toString(), agent);
    QCOMPARE(byPair["6:support"]["lastMessage"].toString(), QStringLiteral("Здравствуйте! How can we help?"));
    QCOMPARE(byPair[oddId + ":support"]["unreadCount"].toInt(), 0);
    QCOMPARE(byPair[oddId + ":support"]["serviceOrderId"].toString(), oddId);

    // Another account sees none of it; no token is refused.
    QCOMPARE(
        unread(m_bob),
        (QJsonObject{{"totalUnread", 0}, {"teamUnread", 0}, {"supportUnread", 0}, {"items", QJsonArray{}}}));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), m_bob).json()["items"].toArray(),
             QJsonArray{});
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/unread"), QString()).status, 401);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), QString()).status, 401);
}

void TstDevMessages::readMarkingLowersUnread() {
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    QCOMPARE(team.size(), 5);

    // Through the first unread one (the id as text): one left.
    QCOMPARE(markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", idOf(team[2]["id"])}})
                 .status,
             200);
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 1);
    QCOMPARE(unread(m_ann)["totalUnread"].toInt(), 2);

    // Through the newest (the id as the answer gave it): the conversation
    // leaves the unread items, the support one stays.
    const HttpAnswer last =
        markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team[4]["id"]}});
    QCOMPARE(last.status, 200);
    QCOMPARE(last.json(), (QJsonObject{{"ok", true}}));
    QCOMPARE(unreadItems(unread(m_ann)), (QMap<QString, int>{{"6:support", 1}}));

    // An older id later does not bring the read messages back.
    QCOMPARE(markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team[0]["id"]}}).status,
             200);
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);

    // A staff message after the mark is unread again; the customer's own
    // message is not.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/orders/6/messages"), m_ann,
                  compact({{"message", "Thanks"}, {"channel", "team"}}))
                 .status,
             201);
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);
    QCOMPARE(dev(QStringLiteral("/dev/messages/post"),
                 {{"order", 6}, {"channel", "team"}, {"from", "team"}, {"message", "See you"}})
                 .status,
             200);
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 1);

    // Every accepted marking is logged as it was sent, oldest first.
    QCOMPARE(
        reads(),
        (QJsonArray{
            QJsonObject{
                {"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", idOf(team[2]["id"])}},
            QJsonObject{{"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", team[4]["id"]}},
            QJsonObject{{"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", team[0]["id"]}}}));

    // The odd id is decoded from the path.
    const QJsonArray odd = items(oddPath, QStringLiteral("support"));
    QCOMPARE(odd.size(), 2);
    QCOMPARE(markRead(oddPath, {{"channel", "support"}, {"throughMessageId", odd[1]["id"]}}).status, 200);
    QCOMPARE(reads().last()["serviceOrderId"].toString(), oddId);
}

void TstDevMessages::readRefusals_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // {team0}..{team4} and {support1} stand for the ids the fixture's
    // messages got.
    QTest::newRow("no channel") << "ann"
                                << "6" << QByteArray(R"({"throughMessageId":{team4}})") << 400
                                << "INVALID_CHANNEL";
    QTest::newRow("another channel") << "ann"
                                     << "6" << QByteArray(R"({"channel":"voice","throughMessageId":{team4}})")
                                     << 400 << "INVALID_CHANNEL";
    QTest::newRow("not an object") << "ann"
                                   << "6" << QByteArray(R"(["team",{team4}])") << 400 << "INVALID_REQUEST";
    QTest::newRow("not JSON") << "ann"
                              << "6" << QByteArray("channel=team") << 400 << "INVALID_REQUEST";
    QTest::newRow("no id") << "ann"
                           << "6" << QByteArray(R"({"channel":"team"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("null id") << "ann"
                             << "6" << QByteArray(R"({"channel":"team","throughMessageId":null})") << 400
                             << "INVALID_REQUEST";
    QTest::newRow("id of the other channel")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{support1}})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("unknown id") << "ann"
                                << "6" << QByteArray(R"({"channel":"team","throughMessageId":999})") << 404
                                << "MESSAGE_NOT_FOUND";
    QTest::newRow("fraction of an id")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}.5})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("id text with a space")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":" {team4}"})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("conversation without messages")
        << "ann"
        << "7" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("unknown order") << "ann"
                                   << "8" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})")
                                   << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("another account's order")
        << "bob"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("no token") << ""
                              << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 401
                              << "AUTH_REQUIRED";
}

void TstDevMessages::readRefusals() {
    QFETCH(QString, who);
    QFETCH(QString, orderPath);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    const QJsonArray support = items(QStringLiteral("6"), QStringLiteral("support"));
    QCOMPARE(team.size(), 5);
    for (int i = 0; i < 5; ++i)
        body.replace("{team" + QByteArray::number(i) + '}', idOf(team[i]["id"]).toLatin1());
    body.replace("{support1}", idOf(support[1]["id"]).toLatin1());
    const QJsonObject before = unread(m_ann);

    const HttpAnswer answer = call("POST", QStringLiteral("/api/v1/orders/%1/messages/read").arg(orderPath),
                                   who == QLatin1String("ann")   ? m_ann
                                   : who == QLatin1String("bob") ? m_bob
                                                                 : QString(),
                                   body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // Nothing was read, nothing was logged.
    QCOMPARE(unread(m_ann), before);
    QCOMPARE(reads(), QJsonArray{});
}

void TstDevMessages::conversationAnswers_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // The texts of the items, oldest first, and the policy.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QJsonObject>("policy");

    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("team of 6") << "ann"
                               << "/api/v1/orders/6/messages?channel=team" << 200 << ""
                               << QStringList{"Queue is up", "On my way",
                                              QStringLiteral("¿Listo para la segunda ronda?"),
                                              QStringLiteral("Sí"), "GG"}
                               << QJsonObject{{"channel", "team"},
                                              {"writable", true},
                                              {"writableUntil", "2025-03-04T12:00:00Z"},
                                              {"readOnlyReason", null}};
    QTest::newRow("support of 6") << "ann"
                                  << "/api/v1/orders/6/messages?channel=support" << 200 << ""
                                  << QStringList{"Hi support",
                                                 QStringLiteral("Здравствуйте! How can we help?")}
                                  << QJsonObject{{"channel", "support"},
                                                 {"writable", true},
                                                 {"writableUntil", null},
                                                 {"readOnlyReason", null}};
    QTest::newRow("team without a team")
        << "ann"
        << "/api/v1/orders/7/messages?channel=team" << 200 << "" << QStringList{}
        << QJsonObject{{"channel", "team"},
                       {"writable", false},
                       {"writableUntil", null},
                       {"readOnlyReason", "TEAM_CHAT_NO_ACTIVE_TEAM"}};
    // Support's policy never carries the team chat's reason.
    QTest::newRow("support closed") << "ann"
                                    << "/api/v1/orders/7/messages?channel=support" << 200 << ""
                                    << QStringList{}
                                    << QJsonObject{{"channel", "support"},
                                                   {"writable", false},
                                                   {"writableUntil", null},
                                                   {"readOnlyReason", null}};
    QTest::newRow("odd id, encoded channel")
        << "ann"
        << "/api/v1/orders/" + oddPath + "/messages?channel=%73upport" << 200 << ""
        << QStringList{"Question", QStringLiteral("回答")}
        << QJsonObject{
               {"channel", "support"}, {"writable", true}, {"writableUntil", null}, {"readOnlyReason", null}};
    QTest::newRow("no channel") << "ann"
                                << "/api/v1/orders/6/messages" << 400 << "INVALID_CHANNEL" << QStringList{}
                                << QJsonObject{};
    QTest::newRow("empty channel") << "ann"
                                   << "/api/v1/orders/6/messages?channel=" << 400 << "INVALID_CHANNEL"
                                   << QStringList{} << QJsonObject{};
    QTest::newRow("another channel") << "ann"
                                     << "/api/v1/orders/6/messages?channel=Team" << 400 << "INVALID_CHANNEL"
                                     << QStringList{} << QJsonObject{};
    QTest::newRow("unknown order") << "ann"
                                   << "/api/v1/orders/8/messages?channel=team" << 404 << "ORDER_NOT_FOUND"
                                   << QStringList{} << QJsonObject{};
    QTest::newRow("undecoded odd id") << "ann"
                                      << "/api/v1/orders/so%2520%25237/messages?channel=team" << 404
                                      << "ORDER_NOT_FOUND" << QStringList{} << QJsonObject{};
    QTest::newRow("another account's order") << "bob"
                                             << "/api/v1/orders/6/messages?channel=team" << 404
                                             << "ORDER_NOT_FOUND" << QStringList{} << QJsonObject{};
    QTest::newRow("no token") << ""
                              << "/api/v1/orders/6/messages?channel=team" << 401 << "AUTH_REQUIRED"
                              << QStringList{} << QJsonObject{};
}

void TstDevMessages::conversationAnswers() {
    QFETCH(QString, who);
    QFETCH(QString, pathAndQuery);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    QFETCH(QJsonObject, policy);

    const HttpAnswer answer = call("GET", pathAndQuery,
                                   who == QLatin1String("ann")   ? m_ann
                                   : who == QLatin1String("bob") ? m_bob
                                                                 : QString());
    QCOMPARE(answer.status, status);
    QVERIFY(answer.contentType.startsWith("application/json"));
    QCOMPARE(answer.json()["error"].toString(), code);
    if (status != 200)
        return;
    QCOMPARE(answer.json()["policy"].toObject(), policy);
    QStringList seen;
    qint64 previousId = 0;
    for (const QJsonValue &item : answer.json()["items"].toArray()) {
        seen.append(item["message"].toString());
        QCOMPARE(item.toObject().keys(),
                 (QStringList{"createdAt", "id", "message", "senderDisplayName", "senderRole"}));
        // Ids are numbers that grow with every message.
        QVERIFY(item["id"].isDouble());
        QVERIFY(item["id"].toInteger() > previousId);
        previousId = item["id"].toInteger();
    }
    QCOMPARE(seen, texts);
}

void TstDevMessages::orderChatControlChangesThePolicy() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QString policyPath = QStringLiteral("/api/v1/orders/6/messages?channel=%1");
    const QString updatedAt = call("GET", QStringLiteral("/api/v1/client/orders/6"), m_ann)
                                  .json()
                                  .value("order")["updatedAt"]
                                  .toString();

    const HttpAnswer closed =
        dev(QStringLiteral("/dev/orders/chat"), {{"id", 6},
                                                 {"teamChatWritable", false},
                                                 {"teamChatWritableUntil", QJsonValue::Null},
                                                 {"teamChatReadOnlyReason", "TEAM_CHAT_PAUSED"},
                                                 {"supportAvailable", false}});
    QCOMPARE(closed.status, 200);
    QCOMPARE(closed.json().value("order")["teamChatReadOnlyReason"].toString(),
             QStringLiteral("TEAM_CHAT_PAUSED"));
    QCOMPARE(call("GET", policyPath.arg("team"), m_ann).json()["policy"].toObject(),
             (QJsonObject{{"channel", "team"},
                          {"writable", false},
                          {"writableUntil", QJsonValue::Null},
                          {"readOnlyReason", "TEAM_CHAT_PAUSED"}}));
    QCOMPARE(call("GET", policyPath.arg("support"), m_ann).json().value("policy")["writable"],
             QJsonValue(false));
    // The order carries the change, its other fields untouched, and sending
    // is refused by the same fields.
    const QJsonObject order =
        call("GET", QStringLiteral("/api/v1/client/orders/6"), m_ann).json()["order"].toObject();
    QCOMPARE(order["teamChatWritable"], QJsonValue(false));
    QCOMPARE(order["updatedAt"].toString(), updatedAt);
    QCOMPARE(order["status"].toString(), QStringLiteral("IN_PROGRESS"));
    const HttpAnswer refused = call("POST", QStringLiteral("/api/v1/orders/6/messages"), m_ann,
                                    compact({{"message", "Hello?"}, {"channel", "team"}}));
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json()["readOnlyReason"].toString(), QStringLiteral("TEAM_CHAT_PAUSED"));

    // A field left out keeps its value; the team chat opens for a while.
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"),
                 {{"id", 6}, {"teamChatWritable", true}, {"teamChatWritableUntil", "2025-03-05T18:30:00Z"}})
                 .status,
             200);
    QCOMPARE(call("GET", policyPath.arg("team"), m_ann).json()["policy"].toObject(),
             (QJsonObject{{"channel", "team"},
                          {"writable", true},
                          {"writableUntil", "2025-03-05T18:30:00Z"},
                          {"readOnlyReason", "TEAM_CHAT_PAUSED"}}));
    QCOMPARE(call("GET", policyPath.arg("support"), m_ann).json().value("policy")["writable"],
             QJsonValue(false));

    // The odd id too; and all of it silently.
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"), {{"id", oddId}, {"supportAvailable", false}}).status,
             200);
    QCOMPARE(call("GET", "/api/v1/orders/" + oddPath + "/messages?channel=support", m_ann)
                 .json()
                 .value("policy")["writable"],
             QJsonValue(false));
    QCOMPARE(m_live.settled(ann)->messages.size(), 2); // realtime.ready and the marker
}

void TstDevMessages::orderChatControlRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("no id") << QJsonObject{{"teamChatWritable", false}} << 400 << "INVALID_REQUEST";
    QTest::newRow("empty id") << QJsonObject{{"id", ""}, {"teamChatWritable", false}} << 400
                              << "INVALID_REQUEST";
    QTest::newRow("writable as text")
        << QJsonObject{{"id", 6}, {"teamChatWritable", "false"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("support as number")
        << QJsonObject{{"id", 6}, {"supportAvailable", 0}} << 400 << "INVALID_REQUEST";
    QTest::newRow("until not a date")
        << QJsonObject{{"id", 6}, {"teamChatWritableUntil", "tomorrow"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("until as number") << QJsonObject{{"id", 6}, {"teamChatWritableUntil", 1741600000}} << 400
                                     << "INVALID_REQUEST";
    QTest::newRow("empty reason") << QJsonObject{{"id", 6}, {"teamChatReadOnlyReason", ""}} << 400
                                  << "INVALID_REQUEST";
    // A good field beside a bad one changes nothing either.
    QTest::newRow("unknown field") << QJsonObject{{"id", 6},
                                                  {"teamChatWritable", false},
                                                  {"voiceAvailable", false}}
                                   << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown order") << QJsonObject{{"id", 8}, {"teamChatWritable", false}} << 404
                                   << "ORDER_NOT_FOUND";
}

void TstDevMessages::orderChatControlRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const QJsonArray before =
        call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray();
    const HttpAnswer answer = dev(QStringLiteral("/dev/orders/chat"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray(), before);
}

// --- Writing --------------------------------------------------------------------

void TstDevMessages::customerMessagePublishesMessageCreated() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);
    const HttpAnswer sent = call("POST", QStringLiteral("/api/v1/orders/%1/messages").arg(oddPath), m_ann,
                                 compact({{"message", "Anyone there?"}, {"channel", "team"}}));
    QCOMPARE(sent.status, 201);
    const QJsonObject item = sent.json()["item"].toObject();

    const QList<QJsonObject> events = m_live.settled(ann)->of(QStringLiteral("message.created"));
    QCOMPARE(events.size(), 1);
    QJsonObject event = events.first();
    QVERIFY(!event.take(QLatin1String("id")).toString().isEmpty());
    QCOMPARE(event, (QJsonObject{{"type", "message.created"},
                                 {"serviceOrderId", oddId},
                                 {"channel", "team"},
                                 {"messageId", item["id"]}}));
    QCOMPARE(m_live.settled(bob)->of(QStringLiteral("message.created")).size(), 0);

    // The message is listed last, and the conversation summed up by it.
    const QJsonArray listed = items(oddPath, QStringLiteral("team"));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first()["id"], item["id"]);
    QCOMPARE(listed.first()["senderDisplayName"].toString(), QStringLiteral("Ann Able"));

    // A refused message publishes nothing.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/orders/7/messages"), m_ann,
                  compact({{"message", "Hi"}, {"channel", "team"}}))
                 .status,
             409);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 1);
}

void TstDevMessages::devPostWritesAsStaffOrCustomer_data() {
    QTest::addColumn<QJsonValue>("order");
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("senderRole");
    QTest::addColumn<QString>("senderName");
    // How the channel's unread count changes.
    QTest::addColumn<int>("unreadAdded");

    QTest::newRow("team member") << QJsonValue(6) << "6"
                                 << "team"
                                 << "team"
                                 << "worker"
                                 << "Kestrel" << 1;
    QTest::newRow("support agent") << QJsonValue(6) << "6"
                                   << "support"
                                   << "support"
                                   << "support" << agent << 1;
    QTest::newRow("customer elsewhere") << QJsonValue(6) << "6"
                                        << "team"
                                        << "client"
                                        << "client"
                                        << "Ann Able" << 0;
    // Staff write even where the customer may not, and an order without a
    // team gets the stand-in's member; the id may come as text.
    QTest::newRow("team not formed yet") << QJsonValue("7") << "7"
                                         << "team"
                                         << "team"
                                         << "worker"
                                         << "Kestrel" << 1;
    QTest::newRow("support while closed") << QJsonValue(7) << "7"
                                          << "support"
                                          << "support"
                                          << "support" << agent << 1;
    QTest::newRow("odd id") << QJsonValue(oddId) << oddPath << "team"
                            << "team"
                            << "worker"
                            << "Rook" << 1;
}

void TstDevMessages::devPostWritesAsStaffOrCustomer() {
    QFETCH(QJsonValue, order);
    QFETCH(QString, orderPath);
    QFETCH(QString, channel);
    QFETCH(QString, from);
    QFETCH(QString, senderRole);
    QFETCH(QString, senderName);
    QFETCH(int, unreadAdded);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    m_clock.advance(90'000);
    const int before = unread(m_ann)[channel + "Unread"].toInt();
    const QString text = QStringLiteral("Line one\nLine two ✓");

    const HttpAnswer answer =
        dev(QStringLiteral("/dev/messages/post"),
            {{"order", order}, {"channel", channel}, {"from", from}, {"message", text}});
    QCOMPARE(answer.status, 200);
    const QJsonObject item = answer.json()["item"].toObject();
    QCOMPARE(item["senderRole"].toString(), senderRole);
    QCOMPARE(item["senderDisplayName"].toString(), senderName);
    QCOMPARE(item["message"].toString(), text);
    QCOMPARE(item["createdAt"].toString(),
             QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
    QCOMPARE(answer.json().value("event")["delivered"].toInt(), 1);

    const QList<QJsonObject> events = m_live.settled(ann)->of(QStringLiteral("message.created"));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first()["id"], answer.json().value("event")["id"]);
    QCOMPARE(events.first()["serviceOrderId"],
             m_harness.data().orders().find("acct_ann", idOf(order))->value("id"));
    QCOMPARE(events.first()["channel"].toString(), channel);
    QCOMPARE(events.first()["messageId"], item["id"]);

    QCOMPARE(items(orderPath, channel).last()["id"], item["id"]);
    QCOMPARE(unread(m_ann)[channel + "Unread"].toInt(), before + unreadAdded);
}

void TstDevMessages::devPostRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QJsonObject good{{"order", 6}, {"channel", "team"}, {"from", "team"}, {"message", "Hi"}};
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject body = good;
        if (value.isUndefined())
            body.remove(QLatin1String(key));
        else
            body.insert(QLatin1String(key), value);
        return body;
    };
    QTest::newRow("no order") << with("order", QJsonValue::Undefined) << 400 << "INVALID_REQUEST";
    QTest::newRow("order as object") << with("order", QJsonObject{{"id", 6}}) << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown order") << with("order", 8) << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("no channel") << with("channel", QJsonValue::Undefined) << 400 << "INVALID_CHANNEL";
    QTest::newRow("another channel") << with("channel", "voice") << 400 << "INVALID_CHANNEL";
    QTest::newRow("unknown sender") << with("from", "worker") << 400 << "INVALID_REQUEST";
    QTest::newRow("no message") << with("message", QJsonValue::Undefined) << 400 << "INVALID_REQUEST";
    QTest::newRow("blank message") << with("message", " \n\t") << 400 << "INVALID_REQUEST";
    QTest::newRow("message as number") << with("message", 5) << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown field") << with("senderRole", "support") << 400 << "INVALID_REQUEST";
}

void TstDevMessages::devPostRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer answer = dev(QStringLiteral("/dev/messages/post"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(items(QStringLiteral("6"), QStringLiteral("team")).size(), 5);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 0);
}

void TstDevMessages::seedFillsALongConversation() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer seeded =
        dev(QStringLiteral("/dev/messages/seed"), {{"order", 6}, {"channel", "team"}, {"count", 20000}});
    QCOMPARE(seeded.status, 200);
    QCOMPARE(seeded.json(), (QJsonObject{{"ok", true}, {"count", 20000}}));

    const HttpAnswer listed = call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), m_ann);
    QVERIFY(listed.finished);
    QCOMPARE(listed.status, 200);
    const QJsonArray all = listed.json()["items"].toArray();
    QCOMPARE(all.size(), 20005);

    // The seeded part: staff and customer in turn, the team's members one
    // after the other, the newest now, every message read and no event.
    QStringList senders;
    for (qsizetype i = 5; i < 11; ++i)
        senders.append(all[i]["senderDisplayName"].toString());
    QCOMPARE(senders, (QStringList{"Kestrel", "Ann Able", "Nova", "Ann Able", "Kestrel", "Ann Able"}));
    QCOMPARE(all[6]["senderRole"].toString(), QStringLiteral("client"));
    QCOMPARE(all.last()["createdAt"].toString(),
             QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
    QVERIFY(all[5]["createdAt"].toString() < all.last()["createdAt"].toString());
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);
    QCOMPARE(unread(m_ann)["supportUnread"].toInt(), 1);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 0);

    // Lengths from one word to several paragraphs, in every script.
    const QList<std::pair<const char *, QRegularExpression>> kinds{
        {"one word", QRegularExpression(QStringLiteral("^\\S+$"))},
        {"paragraphs", QRegularExpression(QStringLiteral("\\n\\n.*\\n\\n"),
                                          QRegularExpression::DotMatchesEverythingOption)},
        {"Latin", QRegularExpression(QStringLiteral("[A-Za-z]{4}"))},
        {"CJK", QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))},
        {"Cyrillic", QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04ff}]"))},
        {"Arabic", QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06ff}]"))},
        {"emoji", QRegularExpression(QStringLiteral("[\\x{1f300}-\\x{1faff}]"))},
    };
    for (const auto &[kind, pattern] : kinds) {
        QVERIFY2(std::any_of(all.begin() + 5, all.end(),
                             [&](const QJsonValue &item) {
                                 return pattern.match(item["message"].toString()).hasMatch();
                             }),
                 kind);
    }

    // The same seed writes the same texts into another conversation.
    QCOMPARE(
        dev(QStringLiteral("/dev/messages/seed"), {{"order", oddId}, {"channel", "support"}, {"count", 50}})
            .status,
        200);
    const QJsonArray again = items(oddPath, QStringLiteral("support"));
    QCOMPARE(again.size(), 52);
    for (qsizetype i = 0; i < 50; ++i)
        QCOMPARE(again[i + 2]["message"].toString(), all[i + 5]["message"].toString());
    QCOMPARE(again[2]["senderDisplayName"].toString(), agent);
    QCOMPARE(again[2]["senderRole"].toString(), QStringLiteral("support"));
}

void TstDevMessages::seedRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("none") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 0}} << 400
                          << "INVALID_REQUEST";
    QTest::newRow("too many") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 20001}} << 400
                              << "INVALID_REQUEST";
    QTest::newRow("a fraction") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 1.5}} << 400
                                << "INVALID_REQUEST";
    QTest::newRow("count as text") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", "5"}} << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("no order") << QJsonObject{{"channel", "team"}, {"count", 5}} << 400 << "INVALID_REQUEST";
    QTest::newRow("bad channel") << QJsonObject{{"order", 6}, {"channel", "all"}, {"count", 5}} << 400
                                 << "INVALID_CHANNEL";
    QTest::newRow("unknown order") << QJsonObject{{"order", 8}, {"channel", "team"}, {"count", 5}} << 404
                                   << "ORDER_NOT_FOUND";
}

void TstDevMessages::seedRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpAnswer answer = dev(QStringLiteral("/dev/messages/seed"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(items(QStringLiteral("6"), QStringLiteral("team")).size(), 5);
}

// --- Translation ------------------------------------------------------------------

void TstDevMessages::translate_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");

    // The text is translated as sent, spaces and all.
    QTest::newRow("ok") << "ok" << QByteArray(R"({"text":" Hola, ¿listo? ","targetLanguage":"en"})") << 200
                        << QJsonObject{{"translatedText", QStringLiteral("[en]  Hola, ¿listo? ")},
                                       {"targetLanguage", "en"}};
    for (const char *code : {"zh-CN", "zh-TW", "es", "ja", "ko", "ms", "ru"}) {
        QTest::addRow("ok %s", code)
            << "ok" << QStringLiteral(R"({"text":"GG","targetLanguage":"%1"})").arg(code).toUtf8() << 200
            << QJsonObject{{"translatedText", QStringLiteral("[%1] GG").arg(code)}, {"targetLanguage", code}};
    }
    QTest::newRow("empty text") << "ok" << QByteArray(R"({"text":"","targetLanguage":"ja"})") << 200
                                << QJsonObject{{"translatedText", "[ja] "}, {"targetLanguage", "ja"}};
    QTest::newRow("wrong language for zh-TW")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"zh-TW"})") << 200
        << QJsonObject{{"translatedText", "[zh-CN] GG"}, {"targetLanguage", "zh-CN"}};
    QTest::newRow("wrong language for en")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"en"})") << 200
        << QJsonObject{{"translatedText", "[es] GG"}, {"targetLanguage", "es"}};
    QTest::newRow("wrong language for ru")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"ru"})") << 200
        << QJsonObject{{"translatedText", "[en] GG"}, {"targetLanguage", "en"}};
    QTest::newRow("blank") << "blank" << QByteArray(R"({"text":"GG","targetLanguage":"ko"})") << 200
                           << QJsonObject{{"translatedText", "   "}, {"targetLanguage", "ko"}};
    QTest::newRow("fail") << "fail" << QByteArray(R"({"text":"GG","targetLanguage":"ms"})") << 500
                          << QJsonObject{{"error", "TRANSLATION_FAILED"}};
    QTest::newRow("unknown code") << "ok" << QByteArray(R"({"text":"GG","targetLanguage":"de"})") << 400
                                  << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    QTest::newRow("code in another case") << "ok" << QByteArray(R"({"text":"GG","targetLanguage":"zh-cn"})")
                                          << 400 << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    QTest::newRow("no code") << "ok" << QByteArray(R"({"text":"GG"})") << 400
                             << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    // A refusal comes before the translator: even a failing one.
    QTest::newRow("text as number") << "fail" << QByteArray(R"({"text":5,"targetLanguage":"en"})") << 400
                                    << QJsonObject{{"error", "INVALID_REQUEST"}};
    QTest::newRow("no text") << "ok" << QByteArray(R"({"targetLanguage":"en"})") << 400
                             << QJsonObject{{"error", "INVALID_REQUEST"}};
    QTest::newRow("not JSON") << "ok" << QByteArray("text=GG") << 400
                              << QJsonObject{{"error", "INVALID_REQUEST"}};
}

void TstDevMessages::translate() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", mode}}).status, 200);

    const HttpAnswer translated = call("POST", QStringLiteral("/api/v1/messages/translate"), m_ann, body);
    QCOMPARE(translated.status, status);
    QJsonObject got = translated.json();
    got.remove(QLatin1String("message"));
    QCOMPARE(got, answer);
    QCOMPARE(call("POST", QStringLiteral("/api/v1/messages/translate"), QString(), body).status, 401);

    // Every call is counted, the refused ones too.
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", mode}, {"delayMs", 0}, {"calls", 2}}));
}

void TstDevMessages::translateDelayLetsOthersThrough() {
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "ok"}, {"delayMs", 400}}).json(),
             (QJsonObject{{"ok", true}, {"mode", "ok"}, {"delayMs", 400}, {"calls", 0}}));
    // The server waits on this thread, so everything meant to happen
    // meanwhile is started from a timer and only recorded: a blocking call
    // would wait beneath the server's wait.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const auto request = [&](const QString &path, const QString &token) {
        QNetworkRequest built(m_harness.baseUrl().resolved(QUrl(path)));
        built.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            built.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return built;
    };
    QStringList finished;
    const auto record = [&](QNetworkReply *reply, const QString &name) {
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [&finished, name] { finished.append(name); });
        return std::unique_ptr<QNetworkReply>(reply);
    };
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QNetworkReply> slow =
        record(network.post(request(QStringLiteral("/api/v1/messages/translate"), m_ann),
                            compact({{"text", "GG"}, {"targetLanguage", "ja"}})),
               QStringLiteral("translate"));
    std::unique_ptr<QNetworkReply> other;
    std::unique_ptr<QNetworkReply> switched;
    // Once the translation has reached the server (which then waits in
    // its own loop, where this timer keeps firing), the others are sent.
    QTimer poll;
    int callsMeanwhile = -1;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (m_harness.data().translator().calls == 0)
            return;
        poll.stop();
        callsMeanwhile = m_harness.data().translator().calls;
        other = record(network.get(request(QStringLiteral("/api/v1/messages/unread"), m_ann)),
                       QStringLiteral("unread"));
        switched = record(
            network.post(request(QStringLiteral("/dev/translate"), QString()), compact({{"mode", "fail"}})),
            QStringLiteral("switch"));
    });
    poll.start(5);
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 3; }, DevServerHarness::waitMs));

    // Only the translation had come when the others were sent, and they
    // were answered before it.
    QCOMPARE(callsMeanwhile, 1);
    QCOMPARE(finished.last(), QStringLiteral("translate"));
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(switched->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The translator switching meanwhile does not change the waiting answer.
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(slow->readAll()).object()["translatedText"].toString(),
             QStringLiteral("[ja] GG"));
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "fail"}, {"delayMs", 400}, {"calls", 1}}));

    // A reset brings back a prompt, working translator that has not been asked.
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "ok"}, {"delayMs", 0}, {"calls", 0}}));
}

void TstDevMessages::translatorControlRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no mode") << QByteArray(R"({"delayMs":10})");
    QTest::newRow("unknown mode") << QByteArray(R"({"mode":"slow"})");
    QTest::newRow("mode in another case") << QByteArray(R"({"mode":"OK"})");
    QTest::newRow("negative delay") << QByteArray(R"({"mode":"ok","delayMs":-1})");
    QTest::newRow("delay too long") << QByteArray(R"({"mode":"ok","delayMs":60001})");
    QTest::newRow("delay as text") << QByteArray(R"({"mode":"ok","delayMs":"10"})");
    QTest::newRow("fractional delay") << QByteArray(R"({"mode":"ok","delayMs":2.5})");
    QTest::newRow("unknown field") << QByteArray(R"({"mode":"fail","times":1})");
    QTest::newRow("not an object") << QByteArray(R"(["fail"])");
}

void TstDevMessages::translatorControlRefusals() {
    QFETCH(QByteArray, body);
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "blank"}, {"delayMs", 60000}}).status, 200);
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/translate"), body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "blank"}, {"delayMs", 60000}, {"calls", 0}}));
}

// --- The world as a whole ---------------------------------------------------------

void TstDevMessages::resetRestoresTheChat() {
    const QJsonObject unreadBefore = unread(m_ann);
    const QJsonObject conversationsBefore =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), m_ann).json();
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    QCOMPARE(
        markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team.last()["id"]}}).status,
        200);
    QCOMPARE(dev(QStringLiteral("/dev/messages/post"),
                 {{"order", 7}, {"channel", "support"}, {"from", "support"}, {"message", "Hi"}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/messages/seed"), {{"order", 6}, {"channel", "support"}, {"count", 30}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"), {{"id", 6}, {"teamChatWritable", false}}).status, 200);
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "fail"}, {"delayMs", 5}}).status, 200);
    QVERIFY(unread(m_ann) != unreadBefore);

    // Every new control is listed.
    QSet<QString> listed;
    for (const QJsonValue &entry : devGet(QStringLiteral("/dev/"))["endpoints"].toArray())
        listed.insert(entry["method"].toString() + ' ' + entry["path"].toString());
    for (const char *control :
         {"POST /dev/messages/post", "POST /dev/messages/seed", "GET /dev/messages/reads",
          "POST /dev/orders/chat", "GET /dev/translate", "POST /dev/translate"})
        QVERIFY2(listed.contains(QLatin1String(control)), control);

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    const QString token = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(unread(token), unreadBefore);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), token).json(),
             conversationsBefore);
    QCOMPARE(reads(), QJsonArray{});
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), token)
                 .json()
                 .value("policy")["writable"],
             QJsonValue(true));
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "ok"}, {"delayMs", 0}, {"calls", 0}}));
    // The ids start over as the fixture's were given.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), token)
                 .json()["items"]
                 .toArray(),
             team);
}

void TstDevMessages::fixtureProblems_data() {
    QTest::addColumn<QJsonValue>("section");
    QTest::addColumn<QString>("problem");

    const QJsonArray good = historySection();
    const auto changed = [&](qsizetype index, const char *key, const QJsonValue &value) {
        QJsonArray section = good;
        QJsonObject conversation = section[index].toObject();
        conversation.insert(QLatin1String(key), value);
        section.replace(index, conversation);
        return section;
    };
    const auto changedItem = [&](const char *key, const QJsonValue &value) {
        QJsonArray items = good[0]["items"].toArray();
        QJsonObject item = items[1].toObject();
        if (value.isUndefined())
            item.remove(QLatin1String(key));
        else
            item.insert(QLatin1String(key), value);
        items.replace(1, item);
        return changed(0, "items", items);
    };
    QTest::newRow("not an array") << QJsonValue(QJsonObject{}) << "\"messages\" must be an array";
    QTest::newRow("entry not an object")
        << QJsonValue(QJsonArray{"team"}) << "\"messages[0]\" must be an object";
    QTest::newRow("unknown order") << QJsonValue(changed(1, "serviceOrderId", 8))
                                   << "\"messages[1].serviceOrderId\"";
    QTest::newRow("order id as text of a number")
        << QJsonValue(changed(1, "serviceOrderId", "6 ")) << "\"messages[1].serviceOrderId\"";
    QTest::newRow("bad channel") << QJsonValue(changed(0, "channel", "Team")) << "\"messages[0].channel\"";
    QTest::newRow("repeated conversation")
        << QJsonValue(changed(1, "channel", "team")) << "\"messages[1]\" repeats";
    QTest::newRow("more unread than staff messages")
        << QJsonValue(changed(0, "unread", 4)) << "\"messages[0].unread\"";
    QTest::newRow("negative unread") << QJsonValue(changed(0, "unread", -1)) << "\"messages[0].unread\"";
    QTest::newRow("no items") << QJsonValue(changed(0, "items", QJsonObject{})) << "\"messages[0].items\"";
    QTest::newRow("no sender role") << QJsonValue(changedItem("senderRole", QJsonValue::Undefined))
                                    << "\"messages[0].items[1].senderRole\"";
    QTest::newRow("empty sender name")
        << QJsonValue(changedItem("senderDisplayName", "")) << "\"messages[0].items[1].senderDisplayName\"";
    QTest::newRow("blank message") << QJsonValue(changedItem("message", "  "))
                                   << "\"messages[0].items[1].message\"";
    QTest::newRow("no date") << QJsonValue(changedItem("createdAt", "yesterday"))
                             << "\"messages[0].items[1].createdAt\"";
    QTest::newRow("out of order") << QJsonValue(changedItem("createdAt", "2025-02-28T10:00:00Z"))
                                  << "\"messages[0].items[1].createdAt\" is older";
}

void TstDevMessages::fixtureProblems() {
    QFETCH(QJsonValue, section);
    QFETCH(QString, problem);
    // A broken section makes the whole file unusable, on reset too: the
    // world in place stays as it was.
    QJsonObject broken = fixtureObject();
    broken.insert(QStringLiteral("messages"), section);
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), compact(broken)));
    const HttpAnswer reset = m_harness.send("POST", QStringLiteral("/dev/reset"), "{}");
    QCOMPARE(reset.status, 500);
    QCOMPARE(reset.json()["error"].toString(), QStringLiteral("FIXTURE_INVALID"));
    QVERIFY2(reset.json()["message"].toString().contains(problem),
             qPrintable(reset.json()["message"].toString()));
    QCOMPARE(unread(m_ann)["totalUnread"].toInt(), 3);

    DemoData fresh;
    QString why;
    QVERIFY(!fresh.load(m_harness.fixturePath(), &why));
    QVERIFY2(why.contains(problem), qPrintable(why));
}

void TstDevMessages::demoFixtureHasLivelyConversations() {
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    QString error;
    QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
    const QString token =
        m_harness.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));

    const QJsonObject counts = unread(token);
    QVERIFY(counts["teamUnread"].toInt() > 0);
    QVERIFY(counts["supportUnread"].toInt() > 0);
    QCOMPARE(counts["totalUnread"].toInt(), counts["teamUnread"].toInt() + counts["supportUnread"].toInt());
    const QMap<QString, int> unreadByPair = unreadItems(counts);

    QHash<QString, QJsonObject> orders;
    for (const QJsonValue &order :
         call("GET", QStringLiteral("/api/v1/client/orders"), token).json()["items"].toArray())
        orders.insert(idOf(order["id"]), order.toObject());
    const QJsonArray summaries =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), token).json()["items"].toArray();
    QSet<QString> channels;
    QSet<QString> ordersTalkedAbout;
    QSet<QString> days;
    QString allText;
    for (const QJsonValue &summary : summaries) {
        const QString orderId = idOf(summary["serviceOrderId"]);
        const QString channel = summary["channel"].toString();
        channels.insert(channel);
        ordersTalkedAbout.insert(orderId);
        QCOMPARE(summary["unreadCount"].toInt(), unreadByPair.value(orderId + ':' + channel));
        const QJsonArray listed = call("GET",
                                       QStringLiteral("/api/v1/orders/%1/messages?channel=%2")
                                           .arg(QUrl::toPercentEncoding(orderId), channel),
                                       token)
                                      .json()["items"]
                                      .toArray();
        QVERIFY(!listed.isEmpty());
        QCOMPARE(listed.last()["message"], summary["lastMessage"]);
        QStringList team;
        for (const QJsonValue &member : orders[orderId]["team"].toArray())
            team.append(member["displayName"].toString());
        for (const QJsonValue &item : listed) {
            const QString role = item["senderRole"].toString();
            const QString name = item["senderDisplayName"].toString();
            // The customer under the account's name, support's agent in
            // support and the order's own team in the team chat.
            if (role == QLatin1String("client"))
                QCOMPARE(name, QStringLiteral("Dana Demo"));
            else if (channel == QLatin1String("support"))
                QCOMPARE(std::pair(role, name), std::pair(QStringLiteral("support"), agent));
            else
                QVERIFY2(role == QLatin1String("worker") && team.contains(name),
                         qPrintable(orderId + ' ' + name));
            const QDateTime at = QDateTime::fromString(item["createdAt"].toString(), Qt::ISODate);
            QVERIFY(at.isValid());
            days.insert(at.date().toString(Qt::ISODate));
            allText += item["message"].toString();
        }
    }
    QCOMPARE(channels, (QSet<QString>{"team", "support"}));
    QVERIFY(ordersTalkedAbout.size() >= 4);
    QVERIFY(days.size() >= 5);
    // Spanish, Japanese, Chinese and Russian beside the English.
    for (const QString &sample : {QStringLiteral("¡Hola"), QStringLiteral("よろしく"),
                                  QStringLiteral("晚上见"), QStringLiteral("Четыре")})
        QVERIFY2(allText.contains(sample), qPrintable(sample));
}

QTEST_GUILESS_MAIN(TstDevMessages)
#include "tst_devmessages.moc"
