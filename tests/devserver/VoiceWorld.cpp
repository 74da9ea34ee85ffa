/*
 * Builds the voice fixture, starts a signed-in server from it around each test function, and gives
 * tests shortcuts to the HTTP, control and room socket endpoints. A test usually takes a "voice"
 * object from voiceOf, turns it into an "enter" message and sends that as the first message of a
 * room socket. Sockets are owned by m_sockets, so the pointers handed out are valid only until
 * cleanup().
 */
#include "VoiceWorld.h"

#include "PasswordHash.h"

#include <QJsonDocument>
#include <QUrl>
#include <QWebSocket>

using namespace quolm::devserver;

namespace quolm::test {
QByteArray VoiceWorld::compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject VoiceWorld::account(const char *id, const char *username, const char *password, int userId) {
    return {{"id", id},
            {"username", username},
            {"displayName", QString::fromLatin1(id)},
            {"role", "customer"},
            {"status", "active"},
            {"userId", userId},
            {"passwordHash", PasswordHash::create(password, 1000)}};
}

// The name is the id in capitals, so "vr_open" is listed as "VR_OPEN".
QJsonObject VoiceWorld::room(const char *id, const char *status, bool canJoin, bool transportReady) {
    return {{"id", id},
            {"name", QString::fromLatin1(id).toUpper()},
            {"roomType", "squad"},
            {"maxMembers", 5},
            {"status", status},
            {"canJoin", canJoin},
            {"transportReady", transportReady},
            {"defaultLanguage", "es"}};
}

// Ann owns the orders: 6 has voice and a team of two, 7 has none, 8 names
// its own room key. Bob owns nothing. One listed room of each kind.
QByteArray VoiceWorld::fixture() {
    QJsonObject open = room("vr_open", "active", true, true);
    open.insert("members", QJsonArray{QJsonObject{{"userId", "guest-1"}, {"displayName", "Guest"}}});
    // Orders 6 and 7 have numeric ids and "so_8" a string one, so both JSON types are covered.
    // Each of the last three rooms differs from vr_open's settings in one way: its status, canJoin
    // or transportReady.
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders",
         QJsonArray{
             QJsonObject{{"id", 6},
                         {"status", "IN_PROGRESS"},
                         {"voiceAvailable", true},
                         {"team", QJsonArray{QJsonObject{{"displayName", "Kestrel"}},
                                             QJsonObject{{"displayName", "Nova"}}}}},
             QJsonObject{{"id", 7}, {"status", "PENDING"}, {"voiceAvailable", false}, {"team", QJsonArray{}}},
             QJsonObject{{"id", "so_8"},
                         {"status", "TEAM_READY"},
                         {"voiceAvailable", true},
                         {"voiceRoomKey", "trtc-eight"},
                         {"team", QJsonArray{QJsonObject{{"displayName", "Rook"}}}}}}},
        {"voice", QJsonObject{{"signerConfigured", true},
                              {"coordinatorConfigured", true},
                              {"rooms", QJsonArray{open, room("vr_old", "archived", true, true),
                                                   room("vr_locked", "active", false, true),
                                                   room("vr_web", "active", true, false)}}}},
        {"auth",
         QJsonObject{{"accounts", QJsonArray{account("acct_ann", "ann@quolm.test", "ann-secret", 7001),
                                             account("acct_bob", "bob@quolm.test", "bob-secret", 7002)}}}},
    });
}

QJsonObject VoiceWorld::enterMessage(const QJsonObject &voice) {
    QJsonObject message = voice;
    message.insert("type", "enter");
    return message;
}

// Keeps the order of arrival. A message without a "type" adds an empty string, so the list is as
// long as live.messages.
QStringList VoiceWorld::typesOf(const LiveSocket &live) {
    QStringList types;
    for (const QJsonObject &message : live.messages)
        types.append(message["type"].toString());
    return types;
}
// A failed check here makes Qt Test skip the test function, so no test runs without its tokens.
void VoiceWorld::init() {
    QString error;
    QVERIFY2(m_harness.startSignedIn(fixture(), m_clock, &m_ann, &m_bob, &error), qPrintable(error));
}

void VoiceWorld::cleanup() {
    // The sockets go first, while the server they are connected to still exists.
    m_sockets.clear();
    m_harness.reset();
}

VoiceWorld::HttpAnswer VoiceWorld::call(const QByteArray &verb, const QString &path, const QString &token,
                                        const QJsonObject &body) {
    // An empty object is sent as no body at all, not as "{}".
    return m_harness.sendWithToken(verb, path, token, body.isEmpty() ? QByteArray() : compact(body));
}

VoiceWorld::HttpAnswer VoiceWorld::dev(const QString &path, const QJsonObject &body) {
    return m_harness.postJson(path, body);
}

QJsonObject VoiceWorld::voiceOf(const QString &path, const QString &token) {
    return call("POST", path, token).json()["voice"].toObject();
}

QJsonObject VoiceWorld::state() {
    return m_harness.send("GET", QStringLiteral("/dev/voice/state")).json();
}

// Reads only the first room of the answer, and gives an empty array when there is none. roomKey is
// put into the query unencoded, so it must hold no reserved characters.
QJsonArray VoiceWorld::membersOf(const QString &roomKey) {
    return m_harness.send("GET", QStringLiteral("/dev/voice/state?room=") + roomKey)
        .json()["rooms"][0]["members"]
        .toArray();
}

LiveSocket *VoiceWorld::openRoomSocket(const QJsonObject &first) {
    QUrl url = m_harness.baseUrl();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/voice/room"));
    // The vector may move its unique_ptrs as it grows, but the LiveSocket itself stays put, so the
    // captured pointer remains valid.
    auto *live = m_sockets.emplace_back(std::make_unique<LiveSocket>()).get();
    // Connected before open() so that the signal can't be missed. The lambda holds its own copy of
    // the text, because first may be gone later, and the connection ends with the socket.
    QObject::connect(
        &live->socket, &QWebSocket::connected, &live->socket,
        [live, text = QString::fromUtf8(compact(first))] { live->socket.sendTextMessage(text); });
    live->socket.open(url);
    if (!QTest::qWaitFor([live] { return !live->messages.isEmpty() || live->closed; },
                         DevServerHarness::waitMs))
        qWarning("the room socket neither answered nor closed");
    return live;
}

} // namespace quolm::test
