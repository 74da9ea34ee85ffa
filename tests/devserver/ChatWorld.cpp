/*
 * Builds the fixture the chat tests run on and turns their questions about conversations into HTTP
 * calls. fixtureObject() joins orders, messages and sign-in accounts into one JSON object, while
 * idOf() and unreadItems() reduce an answer to plain values a test can compare. startWorld() has
 * to come first: it serialises the fixture, starts the harness with it and stores the two access
 * tokens. items() and markRead() then ask with Ann's token, whereas unread() takes the token from
 * its caller.
 */
#include "ChatWorld.h"

#include "PasswordHash.h"

#include <QJsonDocument>
#include <QTest>

namespace quolm::test {
namespace {

using devserver::PasswordHash;

// The fixture carries only a hash, so the username and plain password given here have to match the
// ones DevServerHarness::startSignedIn() signs in with.
QJsonObject account(const char *id, const char *username, const char *password, const char *name) {
    return {
        {"id", id},           {"username", username}, {"displayName", name},
        {"role", "customer"}, {"status", "active"},   {"passwordHash", PasswordHash::create(password, 1000)}};
}

QJsonObject message(const char *role, const char *name, const char *at, const QString &text) {
    return {{"senderRole", role}, {"senderDisplayName", name}, {"createdAt", at}, {"message", text}};
}

} // namespace

namespace chatworld {

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray historySection() {
    // A conversation is identified by order and channel together, which is why order 6 appears
    // twice. "unread" counts staff messages only: the 2 of the team channel stands for Nova's at
    // 09:00 and Kestrel's at 09:05, not for Ann's "Sí" between them.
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
    // Ids are numbers for orders 6 and 7 but text for oddId, so both forms pass through the
    // services. The last order also leaves out optional members such as "updatedAt". Order ids
    // here and in historySection() have to agree, as do the "acct_ann" of "account" and of the
    // sign-in account.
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

// toInteger() keeps a large id in plain digits, where formatting it as a double could give an
// exponent, as in "1e+07". A value that is neither number nor text gives an empty string.
QString idOf(const QJsonValue &id) {
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

// An item with order 6, channel "team" and unreadCount 2 becomes "6:team" -> 2. A missing count
// reads as 0, a repeated key keeps its last item, and an answer without "items" gives an empty
// map.
QMap<QString, int> unreadItems(const QJsonObject &answer) {
    QMap<QString, int> items;
    for (const QJsonValue &item : answer["items"].toArray())
        items.insert(idOf(item["serviceOrderId"]) + ':' + item["channel"].toString(),
                     item["unreadCount"].toInt());
    return items;
}

} // namespace chatworld

bool ChatWorld::startWorld() {
    QString error;
    if (m_harness.startSignedIn(chatworld::compact(chatworld::fixtureObject()), m_clock, &m_ann, &m_bob,
                                &error))
        return true;
    // The text goes through "%s" so that a percent sign in it is printed and not taken as a
    // format.
    qWarning("%s", qPrintable(error));
    return false;
}

void ChatWorld::stopWorld() {
    // m_live was built on m_harness, so it is emptied while the server is still there.
    m_live.clear();
    m_harness.reset();
}

DevServerHarness::Answer ChatWorld::dev(const QString &path, const QJsonObject &body) {
    return m_harness.send("POST", path, chatworld::compact(body));
}

QJsonObject ChatWorld::unread(const QString &token) {
    return call("GET", QStringLiteral("/api/v1/messages/unread"), token).json();
}

// orderPath goes into the URL as it stands and must already be percent-encoded: pass oddPath, not
// oddId, whose "#" would start a fragment and cut the path short. Giving both values to one arg()
// call fills the places in a single pass, so the percent signs of an encoded id are not read as
// places.
QJsonArray ChatWorld::items(const QString &orderPath, const QString &channel) {
    return call("GET", QStringLiteral("/api/v1/orders/%1/messages?channel=%2").arg(orderPath, channel), m_ann)
        .json()[QLatin1String("items")]
        .toArray();
}

// orderPath must be percent-encoded here too. The whole answer is returned, so a test can check a
// refusal as well.
DevServerHarness::Answer ChatWorld::markRead(const QString &orderPath, const QJsonObject &body) {
    return call("POST", QStringLiteral("/api/v1/orders/%1/messages/read").arg(orderPath), m_ann,
                chatworld::compact(body));
}

QJsonArray ChatWorld::reads() {
    return devGet(QStringLiteral("/dev/messages/reads"))[QLatin1String("reads")].toArray();
}

} // namespace quolm::test
