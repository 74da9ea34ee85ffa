/*
 * Tests the development server's voice side from end to end: credentials over HTTP, the room
 * socket, and the claim that says which endpoint holds an account's voice. Each test starts from
 * the same fixture with Ann and Bob signed in. Typically it asks a token route for credentials,
 * sends them as the first message on a room socket, and checks the messages that arrive there. The
 * /dev/voice controls change participants, network, kicks and takeovers from outside, and
 * /dev/voice/state shows the result. The last two tests leave the routes aside and check what the
 * fixture loader accepts.
 */
#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"
#include "LiveSocket.h"
#include "PasswordHash.h"
#include "VoiceService.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <vector>

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// Used both for the fixture file and for request bodies and socket messages.
QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The text id names the account in orders and claims; the number userId is what the voice side
// knows the user by, sent as text in the credentials.
QJsonObject account(const char *id, const char *username, const char *password, int userId) {
    return {{"id", id},
            {"username", username},
            {"displayName", QString::fromLatin1(id)},
            {"role", "customer"},
            {"status", "active"},
            {"userId", userId},
            {"passwordHash", PasswordHash::create(password, 1000)}};
}

// The name is the id in capitals, so "vr_open" is listed as "VR_OPEN". The three values passed in
// besides the id are the ones that decide whether credentials are given.
QJsonObject room(const char *id, const char *status, bool canJoin, bool transportReady) {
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
QByteArray fixture() {
    // The guest belongs to the room from the start, so it counts one member before any client
    // enters.
    QJsonObject open = room("vr_open", "active", true, true);
    open.insert("members", QJsonArray{QJsonObject{{"userId", "guest-1"}, {"displayName", "Guest"}}});
    // Order 6 names no room key and gets "order-6" from its id, while so_8 brings its own,
    // "trtc-eight". The three closed rooms each differ from the open one in a single value, so a
    // refusal has only one possible cause.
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

// The enter message is the credentials object with a type added, so a test can spoil one field of
// the credentials and send the rest unchanged.
QJsonObject enterMessage(const QJsonObject &voice) {
    QJsonObject message = voice;
    message.insert("type", "enter");
    return message;
}

// Keeps the order of arrival, which several tests compare as a whole.
QStringList typesOf(const LiveSocket &live) {
    QStringList types;
    for (const QJsonObject &message : live.messages)
        types.append(message["type"].toString());
    return types;
}

} // namespace

class TstDevVoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tokens_data();
    void tokens();
    void tokensNeedTheSigner();
    void roomsListAndLanguage();
    void roomLanguageRefused_data();
    void roomLanguageRefused();

    void entry_data();
    void entry();
    void entryTellsWhoIsPresent();
    void clientsHearEachOther();
    void networkReportsAndInterruption();
    void secondEntryKicksTheFirst();
    void kickControl();
    void participantControls();
    void controlsRefused_data();
    void controlsRefused();

    void claimHeartbeatRelease();
    void claimRefused_data();
    void claimRefused();
    void takeover_data();
    void takeover();
    void faultsReachTheVoiceRoutes();
    void resetForgetsRoomsAndClaims();
    void demoFixtureHasVoice();
    void fixtureRefused_data();
    void fixtureRefused();

private:
    // An empty object is sent as no body at all, not as "{}". Tests that need a malformed body
    // call the harness directly.
    HttpAnswer call(const QByteArray &verb, const QString &path, const QString &token,
                    const QJsonObject &body = {}) {
        return m_harness.sendWithToken(verb, path, token, body.isEmpty() ? QByteArray() : compact(body));
    }
    // The /dev/ controls are called without a token.
    HttpAnswer dev(const QString &path, const QJsonObject &body) {
        return m_harness.send("POST", path, compact(body));
    }
    // Gives the credentials from a token route, or an empty object if the route refused.
    QJsonObject voiceOf(const QString &path, const QString &token) {
        return call("POST", path, token).json()["voice"].toObject();
    }
    // A room socket that has sent its first message and then got its first
    // answer (or was closed).
    LiveSocket *openRoomSocket(const QJsonObject &first);
    LiveSocket *enter(const QJsonObject &voice) { return openRoomSocket(enterMessage(voice)); }
    // The count is the total since the socket was opened, not the number of new messages. To wait
    // for one more, add 1 to the present count.
    static bool waitFor(LiveSocket *live, const QString &type, int count = 1) {
        return QTest::qWaitFor([&] { return live->count(type) >= count; }, DevServerHarness::waitMs);
    }
    QJsonObject state() { return m_harness.send("GET", QStringLiteral("/dev/voice/state")).json(); }
    // The members of one room in the server's order: those of the fixture or added by a control
    // first, then the clients. A room that has not been made yet gives an empty list.
    QJsonArray membersOf(const QString &roomKey) {
        return m_harness.send("GET", QStringLiteral("/dev/voice/state?room=") + roomKey)
            .json()["rooms"][0]["members"]
            .toArray();
    }
    // The id is a JSON value because order ids come both as numbers (6) and as text ("so_8").
    QJsonObject claimBody(const char *type, const QJsonValue &id) {
        return {{"contextType", type}, {"contextId", id}};
    }

    DevServerHarness m_harness;
    // Moved only by hand, so that the signatures' expiry can be tested to the millisecond without
    // waiting.
    quolm::test::ManualClock m_clock;
    // Owns all sockets of a test. The plain pointers that enter() returns stay valid until
    // cleanup(), also when the vector grows, since only the owning pointers are moved.
    std::vector<std::unique_ptr<LiveSocket>> m_sockets;
    QString m_ann;
    QString m_bob;
};

void TstDevVoice::init() {
    QString error;
    QVERIFY2(m_harness.startSignedIn(fixture(), m_clock, &m_ann, &m_bob, &error), qPrintable(error));
}

// The sockets go first, while the server they are connected to still exists.
void TstDevVoice::cleanup() {
    m_sockets.clear();
    m_harness.reset();
}

// Opens a room socket, sends one message as soon as it is connected and waits for the first answer
// or the close. After a timeout the socket is returned all the same, with a warning: QVERIFY
// cannot be used here, as it returns without a value.
LiveSocket *TstDevVoice::openRoomSocket(const QJsonObject &first) {
    QUrl url = m_harness.baseUrl();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/voice/room"));
    auto *live = m_sockets.emplace_back(std::make_unique<LiveSocket>()).get();
    // Connected before open() so that the signal cannot be missed. The text is captured by value
    // because the connection may come up after this function has stopped waiting.
    QObject::connect(
        &live->socket, &QWebSocket::connected, &live->socket,
        [live, text = QString::fromUtf8(compact(first))] { live->socket.sendTextMessage(text); });
    live->socket.open(url);
    if (!QTest::qWaitFor([live] { return !live->messages.isEmpty() || live->closed; },
                         DevServerHarness::waitMs))
        qWarning("the room socket neither answered nor closed");
    return live;
}

// --- Credentials ----------------------------------------------------------

void TstDevVoice::tokens_data() {
    // Rows with an empty "who" send no token.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result"); // the room key, or the error code

    QTest::newRow("order with voice") << "ann"
                                      << "/api/v1/orders/6/voice/token" << 200 << "order-6";
    QTest::newRow("order's own room key") << "ann"
                                          << "/api/v1/orders/so_8/voice/token" << 200 << "trtc-eight";
    QTest::newRow("order without voice") << "ann"
                                         << "/api/v1/orders/7/voice/token" << 409 << "VOICE_NOT_AVAILABLE";
    QTest::newRow("unknown order") << "ann"
                                   << "/api/v1/orders/99/voice/token" << 404 << "ORDER_NOT_FOUND";
    // The same answer as for an order that does not exist, so Bob cannot learn that there is one.
    QTest::newRow("another account's order") << "bob"
                                             << "/api/v1/orders/6/voice/token" << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("order, no token") << ""
                                     << "/api/v1/orders/6/voice/token" << 401 << "AUTH_REQUIRED";
    // A listed room is open to both accounts, unlike an order, which belongs to one. Its key is
    // "room-" and the id.
    QTest::newRow("listed room") << "bob"
                                 << "/api/v1/voice/rooms/vr_open/token" << 200 << "room-vr_open";
    // This room could be joined and has its transport ready; its status alone refuses it.
    QTest::newRow("archived room") << "ann"
                                   << "/api/v1/voice/rooms/vr_old/token" << 409 << "VOICE_ROOM_ARCHIVED";
    QTest::newRow("room the account may not join")
        << "ann"
        << "/api/v1/voice/rooms/vr_locked/token" << 403 << "VOICE_ROOM_FORBIDDEN";
    QTest::newRow("room without desktop voice")
        << "ann"
        << "/api/v1/voice/rooms/vr_web/token" << 409 << "VOICE_TRANSPORT_NOT_READY";
    QTest::newRow("unknown room") << "ann"
                                  << "/api/v1/voice/rooms/vr_none/token" << 404 << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("room, no token") << ""
                                    << "/api/v1/voice/rooms/vr_open/token" << 401 << "AUTH_REQUIRED";
}

void TstDevVoice::tokens() {
    QFETCH(QString, who);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, result);
    // Ann's or Bob's token, and no token for any other name.
    const QString token = who == "ann" ? m_ann : who == "bob" ? m_bob : QString();
    const HttpAnswer answer = call("POST", path, token);
    QCOMPARE(answer.status, status);
    if (status != 200) {
        QCOMPARE(answer.json()["error"].toString(), result);
        // A refusal must not carry credentials along with its error.
        QVERIFY(!answer.json().contains("voice"));
        return;
    }
    const QJsonObject voice = answer.json()["voice"].toObject();
    // Exactly the four fields checked below. The room key is in strRoomId, and the user id is text
    // although the fixture has it as a number.
    QCOMPARE(voice.size(), 4);
    QCOMPARE(voice["strRoomId"].toString(), result);
    QCOMPARE(voice["userId"].toString(), who == "ann" ? QStringLiteral("7001") : QStringLiteral("7002"));
    QVERIFY(voice["sdkAppId"].isDouble());
    QVERIFY(!voice["userSig"].toString().isEmpty());
    // The credentials are good for the room they name.
    QCOMPARE(enter(voice)->messages.first()["type"].toString(), QStringLiteral("entered"));
}

// The fixture has a signer; switching it off at run time must stop both token routes, for orders
// and for listed rooms alike.
void TstDevVoice::tokensNeedTheSigner() {
    QCOMPARE(dev(QStringLiteral("/dev/voice"), {{"signerConfigured", false}}).status, 200);
    for (const char *path : {"/api/v1/orders/6/voice/token", "/api/v1/voice/rooms/vr_open/token"}) {
        const HttpAnswer answer = call("POST", QLatin1String(path), m_ann);
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.json()["error"].toString(), QStringLiteral("VOICE_SIGNER_NOT_CONFIGURED"));
    }
}

void TstDevVoice::roomsListAndLanguage() {
    const HttpAnswer listed = call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann);
    QCOMPARE(listed.status, 200);
    const QJsonArray items = listed.json()["items"].toArray();
    QCOMPARE(items.size(), 4);
    const QJsonObject open = items.at(0).toObject();
    QCOMPARE(open["id"].toString(), QStringLiteral("vr_open"));
    QCOMPARE(open["name"].toString(), QStringLiteral("VR_OPEN"));
    QCOMPARE(open["roomType"].toString(), QStringLiteral("squad"));
    // The guest from the fixture, with no client in the room yet.
    QCOMPARE(open["memberCount"].toInt(), 1);
    QCOMPARE(open["maxMembers"].toInt(), 5);
    QCOMPARE(open["permissions"]["canJoin"].toBool(), true);
    QCOMPARE(open["transportReady"].toBool(), true);
    // isNull() is false for a missing field, so the field must be there and hold null until a
    // language is chosen.
    QVERIFY(open["preferredLanguage"].isNull());
    QCOMPARE(open["defaultLanguage"].toString(), QStringLiteral("es"));
    // The client hides archived rooms itself: they are listed.
    QCOMPARE(items.at(1)["status"].toString(), QStringLiteral("archived"));
    QCOMPARE(items.at(2)["permissions"]["canJoin"].toBool(), false);
    QCOMPARE(items.at(3)["transportReady"].toBool(), false);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/voice/rooms"), QString()).status, 401);

    // A client in the room counts.
    enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json()["items"][0]["memberCount"].toInt(),
        2);

    // Ann's language choice is hers alone.
    const HttpAnswer chosen = call("PATCH", QStringLiteral("/api/v1/voice/rooms/vr_open/me/preferences"),
                                   m_ann, {{"preferredLanguage", "ja"}});
    QCOMPARE(chosen.status, 200);
    QCOMPARE(chosen.json()["preferredLanguage"].toString(), QStringLiteral("ja"));
    // The choice comes back with the list as Ann reads it, not only in the answer to the change.
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json()["items"][0]["preferredLanguage"],
        QJsonValue("ja"));
    // Bob's list still has null for the same room.
    QVERIFY(call("GET", QStringLiteral("/api/v1/voice/rooms"), m_bob)
                .json()["items"][0]["preferredLanguage"]
                .isNull());
}

void TstDevVoice::roomLanguageRefused_data() {
    // Apart from the unknown room, the rows use vr_open. It is the first room listed, the one read
    // afterwards to see that no language was stored.
    QTest::addColumn<QString>("room");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown room") << "vr_none" << QByteArray(R"({"preferredLanguage":"ja"})") << 404
                                  << "VOICE_ROOM_NOT_FOUND";
    // Language codes are matched with their case here too: zh-cn is not zh-CN.
    QTest::newRow("not a language") << "vr_open" << QByteArray(R"({"preferredLanguage":"zh-cn"})") << 400
                                    << "UNSUPPORTED_LANGUAGE";
    QTest::newRow("not text") << "vr_open" << QByteArray(R"({"preferredLanguage":7})") << 400
                              << "INVALID_REQUEST";
    QTest::newRow("not an object") << "vr_open" << QByteArray("[]") << 400 << "INVALID_REQUEST";
}

void TstDevVoice::roomLanguageRefused() {
    QFETCH(QString, room);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Sent as raw bytes, since "[]" does not fit the object that call() takes.
    const HttpAnswer answer = m_harness.sendWithToken(
        "PATCH", QStringLiteral("/api/v1/voice/rooms/%1/me/preferences").arg(room), m_ann, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    // Nothing was chosen.
    QVERIFY(call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann)
                .json()["items"][0]["preferredLanguage"]
                .isNull());
}

// --- The room socket ------------------------------------------------------

void TstDevVoice::entry_data() {
    // "change" is a word or phrase that entry() turns into one alteration of otherwise good
    // credentials, or into another first message.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected"); // "entered" or the error code

    QTest::newRow("as issued") << "none"
                               << "entered";
    // The user id may be a number in the enter message; the server still answers with it as text.
    QTest::newRow("user id as a number") << "numeric user"
                                         << "entered";
    // Credentials last ten minutes, 600000 ms. At 599999 ms they are still accepted, at exactly
    // 600000 ms no longer.
    QTest::newRow("just before expiry") << "wait 599999 ms"
                                        << "entered";
    QTest::newRow("expired") << "wait 600000 ms"
                             << "VOICE_SIGNATURE_EXPIRED";
    QTest::newRow("one MAC character changed") << "tamper mac"
                                               << "VOICE_SIGNATURE_INVALID";
    QTest::newRow("signed text changed") << "tamper payload"
                                         << "VOICE_SIGNATURE_INVALID";
    QTest::newRow("not a signature") << "garbage"
                                     << "VOICE_SIGNATURE_INVALID";
    QTest::newRow("another user's signature") << "other user"
                                              << "VOICE_SIGNATURE_INVALID";
    // The signature itself is genuine, so this has an error of its own and is not reported as
    // invalid.
    QTest::newRow("signature of another room") << "other room"
                                               << "VOICE_ROOM_MISMATCH";
    QTest::newRow("other app") << "other app"
                               << "VOICE_SDK_APP_ID_INVALID";
    // An enter message with a field missing. The next two rows are not enter messages at all and
    // get a different error.
    QTest::newRow("no signature") << "no sig"
                                  << "VOICE_ENTER_INVALID";
    QTest::newRow("first message is not enter") << "audio first"
                                                << "VOICE_ENTER_REQUIRED";
    QTest::newRow("first message is not JSON") << "not json"
                                               << "VOICE_ENTER_REQUIRED";
}

// Takes good credentials for order 6, alters them as the row says, opens a socket with them and
// checks the first answer. A refused socket must get the error, be closed, and leave no client
// behind.
void TstDevVoice::entry() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QJsonObject voice = voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    QVERIFY(!voice.isEmpty());
    QString sig = voice["userSig"].toString();
    // For "wait 599999 ms" the second word is the number of milliseconds. The clock moves after
    // the credentials were issued and before they are used.
    if (change.startsWith("wait ")) {
        m_clock.advance(change.section(' ', 1, 1).toLongLong());
    } else if (change == "numeric user") {
        voice["userId"] = 7001;
    } else if (change == "tamper mac") {
        // Puts a B where there is an A and an A otherwise, so the text differs whatever the
        // signature was.
        sig[sig.size() - 2] = sig[sig.size() - 2] == 'A' ? 'B' : 'A';
    } else if (change == "tamper payload") {
        sig[1] = sig[1] == 'A' ? 'B' : 'A';
    } else if (change == "garbage") {
        sig = QStringLiteral("not-a-signature");
    } else if (change == "other user") {
        // Bob's genuine signature for a room he may enter, with Ann's id.
        const QJsonObject bob = voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob);
        // The room is Bob's as well, so that signature and room agree and only the user id, still
        // Ann's, is wrong.
        voice["strRoomId"] = bob["strRoomId"];
        sig = bob["userSig"].toString();
    } else if (change == "other room") {
        // Only the room id is exchanged; the signature remains the one issued for order-6.
        voice["strRoomId"] = voiceOf(QStringLiteral("/api/v1/orders/so_8/voice/token"), m_ann)["strRoomId"];
    } else if (change == "other app") {
        // One more than the issued number is certainly another app.
        voice["sdkAppId"] = voice["sdkAppId"].toDouble() + 1;
    }
    voice["userSig"] = sig;
    // Has to come after the signature is written back, which would otherwise put the field in
    // again.
    if (change == "no sig")
        voice.remove("userSig");

    LiveSocket *live = nullptr;
    if (change == "audio first") {
        live = openRoomSocket({{"type", "audio"}, {"publish", true}, {"mute", false}});
    } else if (change == "not json") {
        // openRoomSocket() sends a JSON object, so plain text needs a socket opened by hand.
        QUrl url = m_harness.baseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/voice/room"));
        live = m_sockets.emplace_back(std::make_unique<LiveSocket>()).get();
        QObject::connect(&live->socket, &QWebSocket::connected, &live->socket,
                         [live] { live->socket.sendTextMessage(QStringLiteral("enter please")); });
        live->socket.open(url);
        QVERIFY(QTest::qWaitFor([live] { return !live->messages.isEmpty(); }, DevServerHarness::waitMs));
    } else {
        live = enter(voice);
    }
    QVERIFY(!live->messages.isEmpty());
    const QJsonObject first = live->messages.first();
    if (expected == "entered") {
        QCOMPARE(first["type"].toString(), QStringLiteral("entered"));
        QCOMPARE(first["userId"].toString(), QStringLiteral("7001"));
        QCOMPARE(first["strRoomId"].toString(), QStringLiteral("order-6"));
        // Ann comes last, after the two members of the order's team.
        QCOMPARE(membersOf("order-6").last()["userId"].toString(), QStringLiteral("7001"));
        return;
    }
    // The whole message is compared: an error carries its type and its code and nothing else.
    QCOMPARE(first, (QJsonObject{{"type", "error"}, {"error", expected}}));
    // The error comes as a message first and the close follows, so the close has to be waited for
    // separately.
    QVERIFY(QTest::qWaitFor([live] { return live->closed; }, DevServerHarness::waitMs));
    QCOMPARE(live->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // Read from the server object itself: a refused socket must not be counted as a client.
    QCOMPARE(m_harness.server().voice().rooms().clientCount(), 0);
}

// The participants are set before anyone is in the room, and the newcomer must then be told the
// present state in a fixed order.
void TstDevVoice::entryTellsWhoIsPresent() {
    // The team is present and audible; one of them speaks already, one is muted.
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-kestrel"}, {"speaking", true}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-nova"}, {"muted", true}})
                 .status,
             200);
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    // Nova is the second to be announced and, being muted, has nothing after her entry. Once that
    // has arrived, the whole sequence is there.
    QVERIFY(waitFor(live, "remote-user-enter", 2));
    QVERIFY(waitFor(live, "speaking"));
    // For each member the entry comes first, then the audio if it can be heard, then speaking.
    // Kestrel has all three, Nova only the entry.
    QCOMPARE(typesOf(*live), (QStringList{"entered", "connection-state", "remote-user-enter",
                                          "remote-audio-available", "speaking", "remote-user-enter"}));
    QCOMPARE(live->of("connection-state").first(),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTED"}, {"isReconnecting", false}}));
    QCOMPARE(live->of("remote-user-enter").at(0)["userId"].toString(), QStringLiteral("staff-kestrel"));
    QCOMPARE(live->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("staff-nova"));
    QCOMPARE(live->of("remote-audio-available").first()["userId"].toString(),
             QStringLiteral("staff-kestrel"));
    // No volume was set for Kestrel, so it is the initial 100.
    QCOMPARE(live->of("speaking").first(),
             (QJsonObject{
                 {"type", "speaking"}, {"userId", "staff-kestrel"}, {"speaking", true}, {"volume", 100}}));
}

// Follows two clients through one room: entering, publishing, muting, a bad message, a regular
// exit and a lost connection. Each change made by one must show at the other or in the state.
void TstDevVoice::clientsHearEachOther() {
    LiveSocket *ann = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    LiveSocket *bob = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    // Bob is told of the guest first and then of Ann, who was there before him.
    QVERIFY(waitFor(bob, "remote-user-enter", 2));
    QCOMPARE(bob->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("7001"));
    // Ann has not published: Bob hears no audio of hers.
    QCOMPARE(bob->of("remote-audio-available").size(), 1);
    // Ann heard of the guest when she entered and hears of Bob now.
    QVERIFY(waitFor(ann, "remote-user-enter", 2));
    QCOMPARE(ann->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("7002"));

    bob->socket.sendTextMessage(QString::fromUtf8(
        compact({{"type", "audio"}, {"publish", true}, {"mute", false}, {"microphoneId", "mic-2"}})));
    // The first such message was the guest's, so Bob's is the second.
    QVERIFY(waitFor(ann, "remote-audio-available", 2));
    QCOMPARE(ann->of("remote-audio-available").last()["userId"].toString(), QStringLiteral("7002"));
    // The last member is the client that entered last.
    const QJsonObject bobMember = membersOf("room-vr_open").last().toObject();
    QCOMPARE(bobMember, (QJsonObject{{"userId", "7002"},
                                     {"kind", "client"},
                                     {"publish", true},
                                     {"muted", false},
                                     {"microphoneId", "mic-2"}}));

    // Muting keeps the microphone named; the others stop hearing.
    bob->socket.sendTextMessage(
        QString::fromUtf8(compact({{"type", "audio"}, {"publish", true}, {"mute", true}})));
    QVERIFY(waitFor(ann, "remote-audio-unavailable"));
    QCOMPARE(membersOf("room-vr_open").last()["muted"].toBool(), true);
    QCOMPARE(membersOf("room-vr_open").last()["microphoneId"].toString(), QStringLiteral("mic-2"));

    // A malformed audio message changes nothing and is answered.
    bob->socket.sendTextMessage(
        QString::fromUtf8(compact({{"type", "audio"}, {"publish", "yes"}, {"mute", false}})));
    QVERIFY(waitFor(bob, "error"));
    QCOMPARE(bob->of("error").first()["error"].toString(), QStringLiteral("VOICE_MESSAGE_INVALID"));
    QCOMPARE(membersOf("room-vr_open").last()["muted"].toBool(), true);
    // An error after entering does not end the connection, unlike one in the first message.
    QVERIFY(bob->open());

    // A regular exit: the server closes the socket with the normal code and tells the others.
    bob->socket.sendTextMessage(QString::fromUtf8(compact({{"type", "exit"}})));
    QVERIFY(waitFor(ann, "remote-user-exit"));
    QCOMPARE(ann->of("remote-user-exit").first()["userId"].toString(), QStringLiteral("7002"));
    QVERIFY(QTest::qWaitFor([bob] { return bob->closed; }, DevServerHarness::waitMs));
    QCOMPARE(bob->socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // The guest and Ann remain.
    QCOMPARE(membersOf("room-vr_open").size(), 2);

    // A socket that just goes away leaves the room too.
    ann->socket.abort();
    QVERIFY(QTest::qWaitFor([&] { return m_harness.server().voice().rooms().clientCount() == 0; },
                            DevServerHarness::waitMs));
}

void TstDevVoice::networkReportsAndInterruption() {
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    // The report period is set to 20 ms so that several reports arrive quickly. It belongs to the
    // whole server, while quality, delay and loss belong to the room.
    const HttpAnswer set =
        dev(QStringLiteral("/dev/voice/network"),
            {{"room", "order-6"}, {"quality", 3}, {"rttMs", 120}, {"loss", 2.5}, {"reportIntervalMs", 20}});
    QCOMPARE(set.status, 200);
    QCOMPARE(set.json()["reportIntervalMs"].toInt(), 20);
    QVERIFY(waitFor(live, "network-quality", 3));
    // The control has one value each, which goes out for both directions.
    QCOMPARE(live->of("network-quality").last(), (QJsonObject{{"type", "network-quality"},
                                                              {"uplinkNetworkQuality", 3},
                                                              {"downlinkNetworkQuality", 3},
                                                              {"uplinkRTT", 120},
                                                              {"downlinkRTT", 120},
                                                              {"uplinkLoss", 2.5},
                                                              {"downlinkLoss", 2.5}}));

    // Left-out fields keep their values; another room's network is its own.
    QCOMPARE(
        dev(QStringLiteral("/dev/voice/network"), {{"room", "order-6"}, {"quality", 5}}).json()["network"],
        QJsonValue(QJsonObject{{"quality", 5}, {"rttMs", 120}, {"loss", 2.5}}));
    // Only the room entered so far exists. Naming another one in the next request makes it, with
    // its own quality of 1 and not the 5 set for order-6.
    QCOMPARE(state()["rooms"].toArray().size(), 1);
    QCOMPARE(dev(QStringLiteral("/dev/voice/network"), {{"room", "trtc-eight"}})
                 .json()
                 .value("network")["quality"]
                 .toInt(),
             1);

    // An interruption: reconnecting, no reports meanwhile, then connected
    // again. It lasts long enough for the state to be read while it runs;
    // the reports are counted by their place among the messages, not by time.
    QCOMPARE(dev(QStringLiteral("/dev/voice/network"), {{"room", "order-6"}, {"interruptSeconds", 1}}).status,
             200);
    // The first such message came on entering, so the second one is the start of the interruption.
    QVERIFY(waitFor(live, "connection-state", 2));
    QCOMPARE(live->of("connection-state").at(1),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTING"}, {"isReconnecting", true}}));
    QVERIFY(m_harness.send("GET", QStringLiteral("/dev/voice/state?room=order-6"))
                .json()
                .value("rooms")[0]["reconnecting"]
                .toBool());
    QVERIFY(waitFor(live, "connection-state", 3));
    QCOMPARE(live->of("connection-state").at(2),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTED"}, {"isReconnecting", false}}));
    const QStringList types = typesOf(*live);
    // Searches again from the place after the first hit. With the entry's message at place 1, the
    // search starts at 2 and finds the interruption's.
    const qsizetype connecting = types.indexOf("connection-state", types.indexOf("connection-state") + 1);
    const qsizetype connected = types.lastIndexOf("connection-state");
    QVERIFY(connecting > 0 && connected > connecting);
    // The part from the start of the interruption up to, but not including, the return of the
    // connection must hold no report.
    QVERIFY(!types.mid(connecting, connected - connecting).contains("network-quality"));
    // One more report than have come so far: they go on after the interruption.
    QVERIFY(waitFor(live, "network-quality", int(live->count("network-quality")) + 1));
    // The interruption is only told to the client; the socket stays open throughout.
    QVERIFY(live->open());
}

// A user can be in one place only. The earlier client is kicked and closed, and the later one
// stays.
void TstDevVoice::secondEntryKicksTheFirst() {
    const QJsonObject voice = voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    LiveSocket *first = enter(voice);
    QCOMPARE(first->messages.first()["type"].toString(), QStringLiteral("entered"));
    // The same kit user elsewhere: another room counts too.
    LiveSocket *second = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    QCOMPARE(second->messages.first()["type"].toString(), QStringLiteral("entered"));
    QVERIFY(waitFor(first, "kicked"));
    QCOMPARE(first->of("kicked").first(), (QJsonObject{{"type", "kicked"}, {"reason", "kick"}}));
    // The close follows the kick message. Only after it are the clients and members counted.
    QVERIFY(QTest::qWaitFor([first] { return first->closed; }, DevServerHarness::waitMs));
    QVERIFY(second->open());
    QCOMPARE(m_harness.server().voice().rooms().clientCount(), 1);
    QCOMPARE(membersOf("order-6").size(), 2); // the team alone
    QCOMPARE(membersOf("room-vr_open").last()["userId"].toString(), QStringLiteral("7001"));
    // The kick reached nobody else.
    QCOMPARE(second->count("kicked"), 0);
}

void TstDevVoice::kickControl() {
    LiveSocket *ann = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    LiveSocket *bob = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    // The user id may be given as a number, as here, or as text, as further down.
    const HttpAnswer kicked =
        dev(QStringLiteral("/dev/voice/kick"), {{"userId", 7002}, {"reason", "banned"}});
    QCOMPARE(kicked.status, 200);
    QCOMPARE(kicked.json()["kicked"].toInt(), 1);
    QVERIFY(waitFor(bob, "kicked"));
    QCOMPARE(bob->of("kicked").first()["reason"].toString(), QStringLiteral("banned"));
    // Those who stay see an ordinary exit and no kick.
    QVERIFY(waitFor(ann, "remote-user-exit"));
    QCOMPARE(ann->count("kicked"), 0);
    // Bob has to be gone before he is kicked again, since the second request expects that he is
    // not found.
    QVERIFY(QTest::qWaitFor([bob] { return bob->closed; }, DevServerHarness::waitMs));
    const HttpAnswer again = dev(QStringLiteral("/dev/voice/kick"), {{"userId", "7002"}});
    QCOMPARE(again.status, 404);
    QCOMPARE(again.json()["error"].toString(), QStringLiteral("VOICE_USER_NOT_FOUND"));
    // The default reason is the kit's own.
    QCOMPARE(dev(QStringLiteral("/dev/voice/kick"), {{"userId", "7001"}}).status, 200);
    QVERIFY(waitFor(ann, "kicked"));
    QCOMPARE(ann->of("kicked").first()["reason"].toString(), QStringLiteral("kick"));
}

// Sends one change after another and then compares everything the client heard, in order. Each
// change must give its own messages and no others.
void TstDevVoice::participantControls() {
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    // The guest's audio is the last message of the entry, as the guest is not speaking. After it
    // the list can be cut.
    QVERIFY(waitFor(live, "remote-audio-available"));
    const qsizetype start = live->messages.size();
    const auto participant = [this](const QJsonObject &body) {
        QJsonObject withRoom = body;
        withRoom.insert("room", "room-vr_open");
        return dev(QStringLiteral("/dev/voice/participant"), withRoom);
    };
    QCOMPARE(participant({{"userId", "guest-2"}, {"displayName", "Juno"}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"speaking", true}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"volume", 40}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"muted", true}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"muted", false}}).status, 200);
    const HttpAnswer removed = participant({{"userId", "guest-1"}, {"remove", true}});
    QCOMPARE(removed.status, 200);

    // Six changes give nine messages. Adding someone gives entry and audio, and a new volume while
    // speaking repeats the speaking message. Muting takes away the audio and ends the speaking;
    // unmuting brings both back, so the speaking flag and the volume of 40 outlast the mute. A
    // removal gives the exit alone.
    const QList<QJsonObject> expected{
        {{"type", "remote-user-enter"}, {"userId", "guest-2"}},
        {{"type", "remote-audio-available"}, {"userId", "guest-2"}},
        {{"type", "speaking"}, {"userId", "guest-2"}, {"speaking", true}, {"volume", 100}},
        {{"type", "speaking"}, {"userId", "guest-2"}, {"speaking", true}, {"volume", 40}},
        {{"type", "remote-audio-unavailable"}, {"userId", "guest-2"}},
        {{"type", "speaking"}, {"userId", "guest-2"}, {"speaking", false}, {"volume", 40}},
        {{"type", "remote-audio-available"}, {"userId", "guest-2"}},
        {{"type", "speaking"}, {"userId", "guest-2"}, {"speaking", true}, {"volume", 40}},
        {{"type", "remote-user-exit"}, {"userId", "guest-1"}},
    };
    QVERIFY(QTest::qWaitFor([&] { return live->messages.size() >= start + expected.size(); },
                            DevServerHarness::waitMs));
    // Everything from the mark on is compared, so an extra message fails the test just as a
    // missing one does.
    QCOMPARE(live->messages.mid(start), expected);

    // The control answers with the room as it now is: the guest is gone, guest-2 comes first and
    // Ann last.
    const QJsonArray members = removed.json()["rooms"][0]["members"].toArray();
    QCOMPARE(members.size(), 2);
    QCOMPARE(members.at(0).toObject(), (QJsonObject{{"userId", "guest-2"},
                                                    {"displayName", "Juno"},
                                                    {"kind", "participant"},
                                                    {"muted", false},
                                                    {"volume", 40},
                                                    {"speaking", true}}));
    // A participant added while nobody listens is there for the next client.
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "trtc-eight"}, {"userId", "guest-9"}, {"muted", true}})
                 .status,
             200);
    // Member 0 is Rook from the order's team; the one added follows.
    QCOMPARE(m_harness.send("GET", QStringLiteral("/dev/voice/state?room=trtc-eight"))
                 .json()["rooms"][0]["members"][1]["muted"],
             QJsonValue(true));
}

// Refusals of the /dev/voice controls. Several bodies also hold a valid change, which must not be
// applied.
void TstDevVoice::controlsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("participant: unknown room")
        << "/dev/voice/participant" << QByteArray(R"({"room":"nowhere","userId":"x"})") << 404
        << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("participant: no user")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6"})") << 400 << "INVALID_REQUEST";
    // Volumes end at 100, the value a participant starts with.
    QTest::newRow("participant: volume 101")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","volume":101})")
        << 400 << "INVALID_REQUEST";
    QTest::newRow("participant: muted not a flag")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","muted":"yes"})")
        << 400 << "INVALID_REQUEST";
    // The field is called "muted"; a near miss is refused and not passed over.
    QTest::newRow("participant: unknown field")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","mute":true})")
        << 400 << "INVALID_REQUEST";
    QTest::newRow("participant: remove someone absent")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-none","remove":true})")
        << 404 << "PARTICIPANT_NOT_FOUND";
    // 7001 is Ann, whom controlsRefused() has let in before. Clients speak for themselves and
    // cannot be changed as participants.
    QTest::newRow("participant: a client")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"7001","muted":true})") << 409
        << "PARTICIPANT_IS_CLIENT";
    QTest::newRow("network: quality 7")
        << "/dev/voice/network" << QByteArray(R"({"room":"order-6","quality":7,"rttMs":5})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("network: negative loss")
        << "/dev/voice/network" << QByteArray(R"({"room":"order-6","loss":-1})") << 400 << "INVALID_REQUEST";
    // The quality is valid, but the period of 0 refuses the whole request.
    QTest::newRow("network: report period 0")
        << "/dev/voice/network" << QByteArray(R"({"reportIntervalMs":0,"quality":2})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("network: unknown room")
        << "/dev/voice/network" << QByteArray(R"({"room":"nowhere","quality":2})") << 404
        << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("kick: no user") << "/dev/voice/kick" << QByteArray(R"({"reason":"x"})") << 400
                                   << "INVALID_REQUEST";
    // The takeover can answer with 401, 403, 404, 409 or "inactive", as the rows of takeover()
    // show; 500 is none of them.
    QTest::newRow("takeover: answer 500")
        << "/dev/voice/takeover" << QByteArray(R"({"answer":500})") << 400 << "INVALID_REQUEST";
    QTest::newRow("takeover: unknown answer")
        << "/dev/voice/takeover" << QByteArray(R"({"answer":"gone"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("takeover: unknown account")
        << "/dev/voice/takeover" << QByteArray(R"({"account":"acct_nobody"})") << 404 << "ACCOUNT_NOT_FOUND";
}

void TstDevVoice::controlsRefused() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Ann enters and claims first, so that the state has a room, a client and an endpoint that a
    // wrong request could disturb.
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    QCOMPARE(
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, claimBody("order", 6)).status,
        200);
    const QJsonObject before = state();
    const qsizetype heard = live->messages.size();

    const HttpAnswer answer = m_harness.send("POST", path, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    // Nothing changed: no room, member, network, period or claim, and no message.
    QCOMPARE(state(), before);
    // Socket messages may arrive after the HTTP answer, so they get a moment to come. The wait is
    // short against the usual 2000 ms between network reports.
    QTest::qWait(30);
    QCOMPARE(live->messages.size(), heard);
}

// --- Endpoint claim -------------------------------------------------------

void TstDevVoice::claimHeartbeatRelease() {
    const QString claimPath = QStringLiteral("/api/v1/voice/endpoint/claim");
    const QString heartbeatPath = QStringLiteral("/api/v1/voice/endpoint/heartbeat");
    const QString releasePath = QStringLiteral("/api/v1/voice/endpoint/release");
    const QJsonObject order = claimBody("order", 6);

    const HttpAnswer claimed = call("POST", claimPath, m_ann, order);
    QCOMPARE(claimed.status, 200);
    const QJsonObject owner = claimed.json();
    QCOMPARE(owner["ok"].toBool(), true);
    QCOMPARE(owner["active"].toBool(), true);
    QCOMPARE(owner["action"].toString(), QStringLiteral("claim"));
    QCOMPARE(owner["userId"], QJsonValue(7001));
    // Captions find the room by the credentials' room id.
    QCOMPARE(owner["roomKey"].toString(),
             voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann)["strRoomId"].toString());
    QCOMPARE(owner["endpointType"].toString(), QStringLiteral("raruri"));
    QVERIFY(!owner["endpointId"].toString().isEmpty());
    QCOMPARE(owner["generation"].toInt(), 1);
    // The field must be present and null: nobody has taken over.
    QVERIFY(owner.contains("takenOverBy") && owner["takenOverBy"].isNull());

    const HttpAnswer beat = call("POST", heartbeatPath, m_ann, order);
    QCOMPARE(beat.status, 200);
    // A heartbeat answers with the claim's own data under another action. Endpoint id and
    // generation therefore stay as they were.
    QJsonObject expectedBeat = owner;
    expectedBeat["action"] = "heartbeat";
    QCOMPARE(beat.json(), expectedBeat);

    // A heartbeat for another context than the one held.
    QCOMPARE(call("POST", heartbeatPath, m_ann, claimBody("order", "so_8")).status, 409);

    // Every claim raises the generation, also for the same context; another
    // account's claims are its own.
    const HttpAnswer again = call("POST", claimPath, m_ann, claimBody("room", "vr_open"));
    QCOMPARE(again.json()["generation"].toInt(), 2);
    QCOMPARE(again.json()["roomKey"].toString(), QStringLiteral("room-vr_open"));
    QVERIFY(again.json()["endpointId"] != owner["endpointId"]);
    QCOMPARE(call("POST", claimPath, m_bob, claimBody("room", "vr_open")).json()["generation"].toInt(), 1);

    // Releasing what is not held gives nothing back and changes nothing.
    const HttpAnswer wrongRelease = call("POST", releasePath, m_ann, order);
    QCOMPARE(wrongRelease.status, 200);
    QCOMPARE(wrongRelease.json()["active"].toBool(), false);
    QVERIFY(wrongRelease.json()["endpointId"].isNull());
    // The claim on the room is unaffected and still answers as active.
    QCOMPARE(call("POST", heartbeatPath, m_ann, claimBody("room", "vr_open")).json()["active"].toBool(),
             true);

    const HttpAnswer released = call("POST", releasePath, m_ann, claimBody("room", "vr_open"));
    QCOMPARE(released.status, 200);
    QCOMPARE(released.json()["action"].toString(), QStringLiteral("release"));
    QCOMPARE(released.json()["active"].toBool(), false);
    // The answer names the endpoint that was given back, unlike a release that found nothing.
    QCOMPARE(released.json()["endpointId"], again.json()["endpointId"]);
    const HttpAnswer afterRelease = call("POST", heartbeatPath, m_ann, claimBody("room", "vr_open"));
    QCOMPARE(afterRelease.status, 404);
    QCOMPARE(afterRelease.json()["error"].toString(), QStringLiteral("VOICE_ENDPOINT_NOT_CLAIMED"));

    // The calls are on record, the refused one too, without any token.
    const QJsonArray calls = state()["claims"].toArray();
    QStringList actions;
    // Makes one short text for each call, such as "heartbeat 409", so that the order and the
    // outcome can be compared together.
    for (const QJsonValue &entry : calls)
        actions.append(entry["action"].toString() + QLatin1Char(' ') +
                       QString::number(entry["status"].toInt()));
    // All nine calls in the order made, Bob's claim being the fifth. A release that found nothing
    // is recorded as 200 as well.
    QCOMPARE(actions, (QStringList{"claim 200", "heartbeat 200", "heartbeat 409", "claim 200", "claim 200",
                                   "release 200", "heartbeat 200", "release 200", "heartbeat 404"}));
    QCOMPARE(calls.at(0)["contextId"], QJsonValue(6));
    QCOMPARE(calls.at(3)["account"].toString(), QStringLiteral("acct_ann"));
    QVERIFY(!QJsonDocument(state()).toJson().contains(m_ann.toUtf8()));
    // Endpoints are listed by account. Ann's went with her release, Bob's is still held.
    QCOMPARE(state()["endpoints"].toObject().keys(), QStringList{"acct_bob"});
}

void TstDevVoice::claimRefused_data() {
    // "coordinator" says whether the server has one. Only the last row goes without, with a body
    // that is otherwise good.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("coordinator");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // Orders and rooms are refused for a claim with the same codes as for credentials.
    QTest::newRow("order without voice") << "claim" << QByteArray(R"({"contextType":"order","contextId":7})")
                                         << true << 409 << "VOICE_NOT_AVAILABLE";
    QTest::newRow("unknown order") << "claim" << QByteArray(R"({"contextType":"order","contextId":99})")
                                   << true << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("archived room") << "claim" << QByteArray(R"({"contextType":"room","contextId":"vr_old"})")
                                   << true << 409 << "VOICE_ROOM_ARCHIVED";
    QTest::newRow("forbidden room") << "claim"
                                    << QByteArray(R"({"contextType":"room","contextId":"vr_locked"})") << true
                                    << 403 << "VOICE_ROOM_FORBIDDEN";
    QTest::newRow("unknown context type") << "claim" << QByteArray(R"({"contextType":"team","contextId":6})")
                                          << true << 400 << "INVALID_REQUEST";
    QTest::newRow("no context id") << "heartbeat" << QByteArray(R"({"contextType":"order"})") << true << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("not an object") << "release" << QByteArray("[]") << true << 400 << "INVALID_REQUEST";
    QTest::newRow("no coordinator") << "claim" << QByteArray(R"({"contextType":"order","contextId":6})")
                                    << false << 503 << "VOICE_ENDPOINT_UNAVAILABLE";
}

void TstDevVoice::claimRefused() {
    QFETCH(QString, action);
    QFETCH(QByteArray, body);
    QFETCH(bool, coordinator);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Set in every row, also to the value it already has.
    QCOMPARE(dev(QStringLiteral("/dev/voice"), {{"coordinatorConfigured", coordinator}}).status, 200);
    const HttpAnswer answer =
        m_harness.sendWithToken("POST", QStringLiteral("/api/v1/voice/endpoint/") + action, m_ann, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    // A refused call leaves no endpoint, but it is recorded with its error.
    QVERIFY(state()["endpoints"].toObject().isEmpty());
    QCOMPARE(state()["claims"][0]["error"].toString(), error);
    // The same body without a token gives 401 in every row, even if the body is malformed or the
    // coordinator is off: the token comes first.
    QCOMPARE(m_harness.sendWithToken("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), QString(), body)
                 .status,
             401);
}

void TstDevVoice::takeover_data() {
    // What the replaced endpoint's heartbeats are to get. An undefined value means that the field
    // is left out of the request, which must work like "inactive".
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("inactive") << QJsonValue("inactive") << 200 << "";
    QTest::newRow("left out: inactive") << QJsonValue(QJsonValue::Undefined) << 200 << "";
    QTest::newRow("401") << QJsonValue(401) << 401 << "AUTH_REQUIRED";
    QTest::newRow("403") << QJsonValue(403) << 403 << "VOICE_ENDPOINT_FORBIDDEN";
    QTest::newRow("404") << QJsonValue(404) << 404 << "VOICE_ENDPOINT_NOT_CLAIMED";
    QTest::newRow("409") << QJsonValue(409) << 409 << "VOICE_ENDPOINT_TAKEN_OVER";
}

// Ann claims, a browser takes over through the control, and her heartbeats then answer as the row
// says until she claims again.
void TstDevVoice::takeover() {
    QFETCH(QJsonValue, answer);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString heartbeatPath = QStringLiteral("/api/v1/voice/endpoint/heartbeat");
    const QJsonObject order = claimBody("order", 6);
    const QJsonObject claimed =
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).json();
    QCOMPARE(claimed["generation"].toInt(), 1);

    // No account is named; the takeover goes to Ann's claim.
    QJsonObject takeover{{"endpointType", "browser"}};
    if (!answer.isUndefined())
        takeover.insert("answer", answer);
    const HttpAnswer taken = dev(QStringLiteral("/dev/voice/takeover"), takeover);
    QCOMPARE(taken.status, 200);
    QCOMPARE(taken.json().value("owner")["endpointType"].toString(), QStringLiteral("browser"));
    // A takeover counts as a new claim and raises the generation from 1 to 2, for the same room.
    QCOMPARE(taken.json().value("owner")["generation"].toInt(), 2);
    QCOMPARE(taken.json().value("owner")["roomKey"].toString(), QStringLiteral("order-6"));

    // Every heartbeat of the replaced desktop says so, not only the first.
    for (int beat = 0; beat < 2; ++beat) {
        const HttpAnswer heartbeat = call("POST", heartbeatPath, m_ann, order);
        QCOMPARE(heartbeat.status, status);
        if (status == 200) {
            // With "inactive" the request itself succeeds. Only "active" and "takenOverBy" tell
            // the desktop that it has lost the voice.
            QCOMPARE(heartbeat.json()["ok"].toBool(), true);
            QCOMPARE(heartbeat.json()["active"].toBool(), false);
            QCOMPARE(heartbeat.json()["takenOverBy"].toObject(), (QJsonObject{{"endpointType", "browser"}}));
        } else {
            QCOMPARE(heartbeat.json()["error"].toString(), error);
        }
    }
    // Bob's voice was not touched.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_bob, claimBody("room", "vr_open"))
                 .json()["generation"]
                 .toInt(),
             1);
    // The desktop's release gives nothing back: the browser holds the voice.
    QVERIFY(call("POST", QStringLiteral("/api/v1/voice/endpoint/release"), m_ann, order)
                .json()["endpointId"]
                .isNull());
    // The browser is still recorded as the holder after the desktop's release.
    QCOMPARE(state().value("endpoints")["acct_ann"]["endpointType"].toString(), QStringLiteral("browser"));

    // Claiming again takes the voice back.
    const QJsonObject back =
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).json();
    // 1 was the first claim and 2 the takeover, so this one is 3.
    QCOMPARE(back["generation"].toInt(), 3);
    QCOMPARE(back["active"].toBool(), true);
    // The answer chosen for the takeover no longer applies once the voice is claimed again.
    QCOMPARE(call("POST", heartbeatPath, m_ann, order).json()["active"].toBool(), true);
}

// Uses the general fault control on voice routes, once to fail a request in place of the route and
// once only to delay it.
void TstDevVoice::faultsReachTheVoiceRoutes() {
    const QJsonObject order = claimBody("order", 6);
    QCOMPARE(call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).status, 200);
    QCOMPARE(
        dev(QStringLiteral("/dev/faults"),
            {{"method", "POST"}, {"path", "/api/v1/voice/endpoint/heartbeat"}, {"status", 503}, {"times", 1}})
            .status,
        200);
    const HttpAnswer failed = call("POST", QStringLiteral("/api/v1/voice/endpoint/heartbeat"), m_ann, order);
    QCOMPARE(failed.status, 503);
    QCOMPARE(failed.json()["error"].toString(), QStringLiteral("DEV_FAULT"));
    // The failed heartbeat never reached the claim: the next one is answered as usual.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/voice/endpoint/heartbeat"), m_ann, order)
                 .json()["active"]
                 .toBool(),
             true);
    // The claim and the second heartbeat. The one answered by the fault is not recorded.
    QCOMPARE(state()["claims"].toArray().size(), 2);

    // A slow token endpoint still answers with good credentials.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "POST"},
                                                 {"path", "/api/v1/orders/6/voice/token"},
                                                 {"delayMs", 50},
                                                 {"passThrough", true}})
                 .status,
             200);
    // With passThrough the request is delayed and then answered by the route itself, so the
    // credentials must be real: a room accepts them.
    const HttpAnswer slow = call("POST", QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    QCOMPARE(slow.status, 200);
    QCOMPARE(enter(slow.json()["voice"].toObject())->messages.first()["type"].toString(),
             QStringLiteral("entered"));
    // Both faults were used up by the requests above.
    QVERIFY(m_harness.send("GET", QStringLiteral("/dev/faults")).json()["faults"].toArray().isEmpty());
}

// Changes something of each kind first: a client in a room, a claim, a removed participant and the
// report period. The reset must undo them all.
void TstDevVoice::resetForgetsRoomsAndClaims() {
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    QCOMPARE(
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, claimBody("order", 6)).status,
        200);
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-nova"}, {"remove", true}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/voice/network"), {{"reportIntervalMs", 15}}).status, 200);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);
    // A reset also closes the sockets of clients that are in a room.
    QVERIFY(QTest::qWaitFor([live] { return live->closed; }, DevServerHarness::waitMs));
    const QJsonObject after = state();
    QVERIFY(after["rooms"].toArray().isEmpty());
    QVERIFY(after["endpoints"].toObject().isEmpty());
    QVERIFY(after["claims"].toArray().isEmpty());
    QCOMPARE(after["reportIntervalMs"].toInt(), 2000);
    QCOMPARE(membersOf("order-6").size(), 0); // not made until touched
    // Touching the room makes it anew from the fixture. Nova, removed before the reset, is back,
    // so setting her volume adds nobody and the team counts two.
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-nova"}, {"volume", 50}})
                 .json()["rooms"][0]["members"]
                 .toArray()
                 .size(),
             2);
}

// Loads the demo fixture that comes with the server, without starting one, and checks that it
// holds what the voice features need for trying them out.
void TstDevVoice::demoFixtureHasVoice() {
    DemoData demo;
    QString error;
    QVERIFY2(demo.load(QStringLiteral(QUOLM_DEMO_FIXTURE), &error), qPrintable(error));
    QStringList statuses;
    bool archived = false;
    bool locked = false;
    for (const VoiceRoomBook::Room &room : demo.voiceRooms().rooms()) {
        archived = archived || room.status == "archived";
        locked = locked || !room.canJoin;
    }
    // At least one archived room and one that may not be joined, so a client can show both cases.
    QVERIFY(archived && locked);
    int withVoice = 0;
    for (const QJsonValue &order : demo.orders().list(demo.orders().ownerAccountId())) {
        if (!order["voiceAvailable"].toBool())
            continue;
        ++withVoice;
        // Looks the members up by the order's room key, as a voice order's team must be found in
        // its room.
        const auto members =
            demo.voiceRooms().membersOf(demo.orders(), VoiceRoomBook::orderRoomKey(order.toObject()));
        // Checked before the members are used, as the lookup can come back with nothing for an
        // unknown key.
        QVERIFY(members);
        QCOMPARE(members->size(), order["team"].toArray().size());
    }
    // Without this, a fixture with no voice order would pass the loop unchecked.
    QVERIFY(withVoice > 0);
    QSet<qint64> userIds;
    for (const AuthAccount &account : demo.auth().accounts())
        userIds.insert(account.userId);
    // A set drops duplicates, so equal sizes mean that no two accounts share a voice user id.
    QCOMPARE(userIds.size(), qsizetype(demo.auth().accounts().size()));
}

void TstDevVoice::fixtureRefused_data() {
    // "value" replaces the whole room list or, for "accounts", gives the user ids of the two
    // accounts in order. "named" is the place the error must point to.
    QTest::addColumn<QString>("where"); // "rooms" or "accounts"
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("named"); // in the error text
    QTest::newRow("rooms not a list") << "rooms" << QByteArray(R"({"id":"a"})") << "voice.rooms";
    // From here on each room is complete but for the one fault that the row is named after.
    QTest::newRow("room without a name")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2}])")
        << "voice.rooms[0].name";
    QTest::newRow("maxMembers 0")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":0}])")
        << "maxMembers";
    QTest::newRow("canJoin not a flag")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":1,"transportReady":true,"maxMembers":2}])")
        << "canJoin";
    QTest::newRow("unknown language")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"defaultLanguage":"EN"}])")
        << "defaultLanguage";
    QTest::newRow("member without a user id")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"members":[{"displayName":"X"}]}])")
        << "members";
    // The second room is the one reported, since the key was free when the first was read.
    QTest::newRow("two rooms, one key")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"roomKey":"k"},{"id":"b","name":"B","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"roomKey":"k"}])")
        << "voice.rooms[1]";
    QTest::newRow("userId 0") << "accounts" << QByteArray("[0, 2]") << "auth.accounts[0].userId";
    QTest::newRow("userId as text") << "accounts" << QByteArray(R"(["7", 2])") << "auth.accounts[0].userId";
    // Again the second entry is at fault: 4 is taken by the first account.
    QTest::newRow("userId twice") << "accounts" << QByteArray("[4, 4]") << "auth.accounts[1].userId";
}

// Puts one broken value into a copy of the good fixture and loads it into the data of the running
// server. The load must fail, name the place and leave the data as it was.
void TstDevVoice::fixtureRefused() {
    QFETCH(QString, where);
    QFETCH(QByteArray, value);
    QFETCH(QString, named);
    QJsonObject root = QJsonDocument::fromJson(fixture()).object();
    // Parsed inside a list and taken out again, which works for a JSON value of any kind.
    const QJsonValue parsed = QJsonDocument::fromJson("[" + value + "]").array().at(0);
    if (where == "rooms") {
        // The JSON objects are copies, so each changed part has to be written back into the one
        // around it.
        QJsonObject voice = root["voice"].toObject();
        voice["rooms"] = parsed;
        root["voice"] = voice;
    } else {
        QJsonObject auth = root["auth"].toObject();
        QJsonArray accounts = auth["accounts"].toArray();
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            QJsonObject entry = accounts.at(i).toObject();
            entry["userId"] = parsed.toArray().at(i);
            accounts[i] = entry;
        }
        auth["accounts"] = accounts;
        root["auth"] = auth;
    }
    const QString path = m_harness.filePath(QStringLiteral("broken.json"));
    QVERIFY(DevServerHarness::writeFile(path, compact(root)));
    DemoData &data = m_harness.data();
    QString error;
    QVERIFY(!data.load(path, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // The running world is the one it was.
    QCOMPARE(data.voiceRooms().rooms().size(), size_t(4));
    // Ann's id is still the one from the fixture, also in the rows that replaced the user ids.
    QCOMPARE(data.auth().accounts().at(0).userId, 7001);
}

QTEST_GUILESS_MAIN(TstDevVoice)
#include "tst_devvoice.moc"
