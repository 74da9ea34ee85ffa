// The stand-in voice service's simulated rooms: entering by the room socket, what the room tells its clients,
// and the /dev/ levers on participants, the network, kicks and the listed rooms themselves.

#include "DemoData.h"
#include "DevServer.h"
#include "VoiceService.h"
#include "VoiceWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::devserver;

// Plays clients against the simulated voice rooms and checks the messages they receive, while
// /dev/ requests change participants, network, kicks and listed rooms. A test usually fetches
// credentials over HTTP, enters through a WebSocket and then waits for messages, because these
// arrive asynchronously. Results are compared from two sides: what a client heard, and what the
// service reports as its state or room list. The refusal tests take a snapshot first and demand
// that it is unchanged afterwards. Message order matters in several tests, so extra or swapped
// messages fail them.
class TstDevVoiceRooms : public quolm::test::VoiceWorld {
    Q_OBJECT

private Q_SLOTS:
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
    void roomControl_data();
    void roomControl();
    void roomControlRefused_data();
    void roomControlRefused();

private:
    // Fetches the list anew as Ann and searches it by id. The result is an empty object when the
    // id is not there or the request is refused, so m_ann must hold a valid token.
    QJsonObject listedRoom(const QString &id);
};

// --- The room socket ------------------------------------------------------

void TstDevVoiceRooms::entry_data() {
    // Names one change made to credentials that are otherwise good, or a wrong first message. The
    // texts are matched literally in entry(), and an unmatched one would test the unchanged
    // credentials.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected"); // "entered" or the error code

    QTest::newRow("as issued") << "none"
                               << "entered";
    QTest::newRow("user id as a number") << "numeric user"
                                         << "entered";
    // This row and the next pin the limit to the millisecond: a signature is accepted at 599999 ms
    // of age and refused at 600000 ms.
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
    // A genuine signature used for the wrong room has its own code, so it can be told from a
    // damaged or borrowed one.
    QTest::newRow("signature of another room") << "other room"
                                               << "VOICE_ROOM_MISMATCH";
    QTest::newRow("other app") << "other app"
                               << "VOICE_SDK_APP_ID_INVALID";
    QTest::newRow("no signature") << "no sig"
                                  << "VOICE_ENTER_INVALID";
    QTest::newRow("first message is not enter") << "audio first"
                                                << "VOICE_ENTER_REQUIRED";
    QTest::newRow("first message is not JSON") << "not json"
                                               << "VOICE_ENTER_REQUIRED";
}

// Takes good credentials for order 6, applies the row's one change, sends the first message and
// judges the first reply. Refusals must also close the socket and leave no client behind.
void TstDevVoiceRooms::entry() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QJsonObject voice = voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    QVERIFY(!voice.isEmpty());
    QString sig = voice["userSig"].toString();
    // The second word is the number: "wait 599999 ms" gives 599999. The test's clock is moved
    // forward, so the row does not really wait ten minutes.
    if (change.startsWith("wait ")) {
        m_clock.advance(change.section(' ', 1, 1).toLongLong());
    } else if (change == "numeric user") {
        // The service must treat 7001 and "7001" as the same user; the reply below is still
        // expected to carry text.
        voice["userId"] = 7001;
    } else if (change == "tamper mac") {
        // The replacement always differs from what was there: an A becomes B, and another
        // character becomes A. Writing a fixed letter could leave the signature intact by chance.
        sig[sig.size() - 2] = sig[sig.size() - 2] == 'A' ? 'B' : 'A';
    } else if (change == "tamper payload") {
        sig[1] = sig[1] == 'A' ? 'B' : 'A';
    } else if (change == "garbage") {
        sig = QStringLiteral("not-a-signature");
    } else if (change == "other user") {
        // Bob's genuine signature for a room he may enter, with Ann's id.
        const QJsonObject bob = voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob);
        // The room is changed along with the signature, so that the two agree. Only the user is
        // then wrong, and the refusal cannot come from a room mismatch.
        voice["strRoomId"] = bob["strRoomId"];
        sig = bob["userSig"].toString();
    } else if (change == "other room") {
        // Only the room name is taken from the second token. The signature in sig still belongs to
        // order-6.
        voice["strRoomId"] = voiceOf(QStringLiteral("/api/v1/orders/so_8/voice/token"), m_ann)["strRoomId"];
    } else if (change == "other app") {
        voice["sdkAppId"] = voice["sdkAppId"].toDouble() + 1;
    }
    // Puts the possibly altered signature back. The removal has to come after this line, which
    // would otherwise add the field again.
    voice["userSig"] = sig;
    if (change == "no sig")
        voice.remove("userSig");

    LiveSocket *live = nullptr;
    if (change == "audio first") {
        // The message is a well-formed audio message, so what is refused is its place before
        // enter.
        live = openRoomSocket({{"type", "audio"}, {"publish", true}, {"mute", false}});
    } else if (change == "not json") {
        // This socket is built by hand because the text to send is not JSON, while
        // openRoomSocket() is given an object.
        QUrl url = m_harness.baseUrl();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/voice/room"));
        // m_sockets owns the socket, and live only borrows it. The unique_ptr keeps the object's
        // address stable even if the container moves its elements.
        live = m_sockets.emplace_back(std::make_unique<LiveSocket>()).get();
        // Connected before open() is called, so the signal cannot be missed. The socket is also
        // the context object, which ends the connection when it is destroyed.
        QObject::connect(&live->socket, &QWebSocket::connected, &live->socket,
                         [live] { live->socket.sendTextMessage(QStringLiteral("enter please")); });
        live->socket.open(url);
        QVERIFY(QTest::qWaitFor([live] { return !live->messages.isEmpty(); }, DevServerHarness::waitMs));
    } else {
        live = enter(voice);
    }
    // Calling first() on an empty list is not allowed, so a missing reply has to fail here.
    QVERIFY(!live->messages.isEmpty());
    const QJsonObject first = live->messages.first();
    if (expected == "entered") {
        QCOMPARE(first["type"].toString(), QStringLiteral("entered"));
        QCOMPARE(first["userId"].toString(), QStringLiteral("7001"));
        QCOMPARE(first["strRoomId"].toString(), QStringLiteral("order-6"));
        // The team's simulated members come first in the list, so the client that just entered is
        // the last one.
        QCOMPARE(membersOf("order-6").last()["userId"].toString(), QStringLiteral("7001"));
        return;
    }
    // The whole object is compared, so the error message may carry nothing beyond its type and
    // code.
    QCOMPARE(first, (QJsonObject{{"type", "error"}, {"error", expected}}));
    // The close arrives after the error message, so the close code can be read only once the
    // socket is known to be closed.
    QVERIFY(QTest::qWaitFor([live] { return live->closed; }, DevServerHarness::waitMs));
    QCOMPARE(live->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(m_harness.server().voice().rooms().clientCount(), 0);
}

void TstDevVoiceRooms::entryTellsWhoIsPresent() {
    // The team is present and audible; one of them speaks already, one is muted.
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-kestrel"}, {"speaking", true}})
                 .status,
             200);
    // Both participants are set before Ann enters, so what she hears is the room's state at entry
    // and not a later change.
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-nova"}, {"muted", true}})
                 .status,
             200);
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    // The second arrival is the last message expected. Waiting for it, and for the speaking
    // message, lets the full sequence be compared without a fixed delay.
    QVERIFY(waitFor(live, "remote-user-enter", 2));
    QVERIFY(waitFor(live, "speaking"));
    // The first member accounts for three messages: arrival, audio and speaking. The muted one
    // accounts for its arrival alone, because nothing of it can be heard.
    QCOMPARE(typesOf(*live), (QStringList{"entered", "connection-state", "remote-user-enter",
                                          "remote-audio-available", "speaking", "remote-user-enter"}));
    QCOMPARE(live->of("connection-state").first(),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTED"}, {"isReconnecting", false}}));
    QCOMPARE(live->of("remote-user-enter").at(0)["userId"].toString(), QStringLiteral("staff-kestrel"));
    QCOMPARE(live->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("staff-nova"));
    QCOMPARE(live->of("remote-audio-available").first()["userId"].toString(),
             QStringLiteral("staff-kestrel"));
    // The request named no volume, so the 100 is the default.
    QCOMPARE(live->of("speaking").first(),
             (QJsonObject{
                 {"type", "speaking"}, {"userId", "staff-kestrel"}, {"speaking", true}, {"volume", 100}}));
}

void TstDevVoiceRooms::clientsHearEachOther() {
    LiveSocket *ann = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    LiveSocket *bob = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    // Bob hears of two members on entering: the simulated guest first, then Ann, who was there
    // before him.
    QVERIFY(waitFor(bob, "remote-user-enter", 2));
    QCOMPARE(bob->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("7001"));
    // Ann has not published: Bob hears no audio of hers.
    QCOMPARE(bob->of("remote-audio-available").size(), 1);
    // Ann's first arrival message was the guest at her own entry, so Bob's is the second one.
    QVERIFY(waitFor(ann, "remote-user-enter", 2));
    QCOMPARE(ann->of("remote-user-enter").at(1)["userId"].toString(), QStringLiteral("7002"));

    bob->socket.sendTextMessage(QString::fromUtf8(
        compact({{"type", "audio"}, {"publish", true}, {"mute", false}, {"microphoneId", "mic-2"}})));
    // The first of these was for the guest, so the second must come from Bob starting to publish.
    QVERIFY(waitFor(ann, "remote-audio-available", 2));
    QCOMPARE(ann->of("remote-audio-available").last()["userId"].toString(), QStringLiteral("7002"));
    // Bob entered last and so is last in the list. The later checks of the member list rely on the
    // same position.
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
    // The text "yes" stands where a flag is needed. After entry a bad message is answered and the
    // socket stays open, whereas a bad first message closes it.
    QVERIFY(waitFor(bob, "error"));
    QCOMPARE(bob->of("error").first()["error"].toString(), QStringLiteral("VOICE_MESSAGE_INVALID"));
    // The refused message said mute false, so a value still true shows that none of it was
    // applied.
    QCOMPARE(membersOf("room-vr_open").last()["muted"].toBool(), true);
    QVERIFY(bob->open());

    bob->socket.sendTextMessage(QString::fromUtf8(compact({{"type", "exit"}})));
    // An exit message does two things: the others are told, and the service closes the leaver's
    // socket with the normal code.
    QVERIFY(waitFor(ann, "remote-user-exit"));
    QCOMPARE(ann->of("remote-user-exit").first()["userId"].toString(), QStringLiteral("7002"));
    QVERIFY(QTest::qWaitFor([bob] { return bob->closed; }, DevServerHarness::waitMs));
    QCOMPARE(bob->socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // Three members less Bob leaves the guest and Ann.
    QCOMPARE(membersOf("room-vr_open").size(), 2);

    // A socket that just goes away leaves the room too.
    ann->socket.abort();
    // abort() drops the connection without a closing handshake. The service notices on its own
    // time, so the count is polled.
    QVERIFY(QTest::qWaitFor([&] { return m_harness.server().voice().rooms().clientCount() == 0; },
                            DevServerHarness::waitMs));
}

void TstDevVoiceRooms::networkReportsAndInterruption() {
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    // A period of 20 ms makes three reports arrive quickly. The reply gives the period at its top
    // level, apart from the room's network values.
    const HttpAnswer set =
        dev(QStringLiteral("/dev/voice/network"),
            {{"room", "order-6"}, {"quality", 3}, {"rttMs", 120}, {"loss", 2.5}, {"reportIntervalMs", 20}});
    QCOMPARE(set.status, 200);
    QCOMPARE(set.json()["reportIntervalMs"].toInt(), 20);
    QVERIFY(waitFor(live, "network-quality", 3));
    // One quality, one round-trip time and one loss value are each reported for both directions.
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
    QCOMPARE(state()["rooms"].toArray().size(), 1);
    // A body with only the room changes nothing and reads the values. Quality is still 1 here, so
    // the 5 set for order-6 did not spread.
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
    // The first connection-state came with the entry, so the second belongs to the interruption
    // and the third to its end.
    QVERIFY(waitFor(live, "connection-state", 2));
    QCOMPARE(live->of("connection-state").at(1),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTING"}, {"isReconnecting", true}}));
    // Must be asked between the second and third connection-state, while the one-second
    // interruption lasts.
    QVERIFY(m_harness.send("GET", QStringLiteral("/dev/voice/state?room=order-6"))
                .json()
                .value("rooms")[0]["reconnecting"]
                .toBool());
    QVERIFY(waitFor(live, "connection-state", 3));
    QCOMPARE(live->of("connection-state").at(2),
             (QJsonObject{{"type", "connection-state"}, {"state", "CONNECTED"}, {"isReconnecting", false}}));
    const QStringList types = typesOf(*live);
    // Searches on from just after the first match. With types entered, connection-state,
    // network-quality, connection-state, connection-state, the first is at 1, so connecting is 3
    // and connected is 4.
    const qsizetype connecting = types.indexOf("connection-state", types.indexOf("connection-state") + 1);
    const qsizetype connected = types.lastIndexOf("connection-state");
    // indexOf() gives -1 when nothing is found, which this rejects before the positions are used
    // to cut out a range.
    QVERIFY(connecting > 0 && connected > connecting);
    // The slice starts at the CONNECTING message and stops before the last CONNECTED one. In the
    // example above it is mid(3, 1), so a report between the two would show up in it.
    QVERIFY(!types.mid(connecting, connected - connecting).contains("network-quality"));
    // Asks for one report more than were already received, so an old one cannot satisfy the wait.
    // It shows that reporting resumes.
    QVERIFY(waitFor(live, "network-quality", int(live->count("network-quality")) + 1));
    QVERIFY(live->open());
}

// One user may be in one place at a time, across rooms: the newer entry wins and the older client
// is told, then closed.
void TstDevVoiceRooms::secondEntryKicksTheFirst() {
    const QJsonObject voice = voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    LiveSocket *first = enter(voice);
    QCOMPARE(first->messages.first()["type"].toString(), QStringLiteral("entered"));
    // The same kit user elsewhere: another room counts too.
    LiveSocket *second = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    QCOMPARE(second->messages.first()["type"].toString(), QStringLiteral("entered"));
    QVERIFY(waitFor(first, "kicked"));
    QCOMPARE(first->of("kicked").first(), (QJsonObject{{"type", "kicked"}, {"reason", "kick"}}));
    QVERIFY(QTest::qWaitFor([first] { return first->closed; }, DevServerHarness::waitMs));
    QVERIFY(second->open());
    // The count covers the whole service, so the first client is really gone and not just closed
    // on its own side.
    QCOMPARE(m_harness.server().voice().rooms().clientCount(), 1);
    QCOMPARE(membersOf("order-6").size(), 2); // the team alone
    QCOMPARE(membersOf("room-vr_open").last()["userId"].toString(), QStringLiteral("7001"));
    // The kick reached nobody else.
    QCOMPARE(second->count("kicked"), 0);
}

void TstDevVoiceRooms::kickControl() {
    LiveSocket *ann = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    LiveSocket *bob = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    // The id is sent as a number here and as text further down; both forms must find the client.
    const HttpAnswer kicked =
        dev(QStringLiteral("/dev/voice/kick"), {{"userId", 7002}, {"reason", "banned"}});
    QCOMPARE(kicked.status, 200);
    QCOMPARE(kicked.json()["kicked"].toInt(), 1);
    QVERIFY(waitFor(bob, "kicked"));
    QCOMPARE(bob->of("kicked").first()["reason"].toString(), QStringLiteral("banned"));
    // Ann sees Bob leave as an ordinary exit. Once that has arrived, a kick sent to her by mistake
    // would probably have shown up too.
    QVERIFY(waitFor(ann, "remote-user-exit"));
    QCOMPARE(ann->count("kicked"), 0);
    QVERIFY(QTest::qWaitFor([bob] { return bob->closed; }, DevServerHarness::waitMs));
    // Bob's socket has closed by now, so the same id no longer names a client and the answer is
    // 404.
    const HttpAnswer again = dev(QStringLiteral("/dev/voice/kick"), {{"userId", "7002"}});
    QCOMPARE(again.status, 404);
    QCOMPARE(again.json()["error"].toString(), QStringLiteral("VOICE_USER_NOT_FOUND"));
    // The default reason is the kit's own.
    QCOMPARE(dev(QStringLiteral("/dev/voice/kick"), {{"userId", "7001"}}).status, 200);
    QVERIFY(waitFor(ann, "kicked"));
    QCOMPARE(ann->of("kicked").first()["reason"].toString(), QStringLiteral("kick"));
}

// Six requests change two simulated guests, and one listening client must hear exactly the
// resulting messages, in order.
void TstDevVoiceRooms::participantControls() {
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_ann));
    // The guest's audio message belongs to the entry. It has to be in before start is taken, or it
    // would be counted among the later messages.
    QVERIFY(waitFor(live, "remote-audio-available"));
    const qsizetype start = live->messages.size();
    // Adds the room to a copy of the body, so the calls below show only what they change.
    const auto participant = [this](const QJsonObject &body) {
        QJsonObject withRoom = body;
        withRoom.insert("room", "room-vr_open");
        return dev(QStringLiteral("/dev/voice/participant"), withRoom);
    };
    // An unknown id creates the participant. It starts unmuted, hence both an arrival and an audio
    // message.
    QCOMPARE(participant({{"userId", "guest-2"}, {"displayName", "Juno"}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"speaking", true}}).status, 200);
    // A new volume while speaking repeats the speaking message with the new value.
    QCOMPARE(participant({{"userId", "guest-2"}, {"volume", 40}}).status, 200);
    // Muting ends both the audio and the speaking. The wish to speak is kept, so the unmute below
    // brings both back at volume 40.
    QCOMPARE(participant({{"userId", "guest-2"}, {"muted", true}}).status, 200);
    QCOMPARE(participant({{"userId", "guest-2"}, {"muted", false}}).status, 200);
    const HttpAnswer removed = participant({{"userId", "guest-1"}, {"remove", true}});
    QCOMPARE(removed.status, 200);

    // The six requests give 2 + 1 + 1 + 2 + 2 + 1 = 9 messages.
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
    // Compares everything from start to the end, so a surplus message fails as well as a missing
    // one.
    QCOMPARE(live->messages.mid(start), expected);

    const QJsonArray members = removed.json()["rooms"][0]["members"].toArray();
    // Guest-2 and Ann's client are left once guest-1 is removed. Simulated participants are listed
    // ahead of clients, so guest-2 is at 0.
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
    // The new guest is at index 1, behind the member this room already had.
    QCOMPARE(m_harness.send("GET", QStringLiteral("/dev/voice/state?room=trtc-eight"))
                 .json()["rooms"][0]["members"][1]["muted"],
             QJsonValue(true));
}

// These rows rely on what controlsRefused() sets up first: Ann is in order-6 and holds a claim.
void TstDevVoiceRooms::controlsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("participant: unknown room")
        << "/dev/voice/participant" << QByteArray(R"({"room":"nowhere","userId":"x"})") << 404
        << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("participant: no user")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("participant: volume 101")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","volume":101})")
        << 400 << "INVALID_REQUEST";
    QTest::newRow("participant: muted not a flag")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","muted":"yes"})")
        << 400 << "INVALID_REQUEST";
    // The field is called muted. Refusing mute, instead of ignoring it, keeps a misspelt request
    // from seeming to work.
    QTest::newRow("participant: unknown field")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-nova","mute":true})")
        << 400 << "INVALID_REQUEST";
    // Without remove, an unknown id would be added as a new participant; with it, there must be
    // someone to remove.
    QTest::newRow("participant: remove someone absent")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"staff-none","remove":true})")
        << 404 << "PARTICIPANT_NOT_FOUND";
    // 7001 is Ann's real client, which this lever may not steer. The row gets its 409 only because
    // she has entered.
    QTest::newRow("participant: a client")
        << "/dev/voice/participant" << QByteArray(R"({"room":"order-6","userId":"7001","muted":true})") << 409
        << "PARTICIPANT_IS_CLIENT";
    // The rttMs value is fine by itself. It is there to show that a good field is not applied
    // beside a bad one.
    QTest::newRow("network: quality 7")
        << "/dev/voice/network" << QByteArray(R"({"room":"order-6","quality":7,"rttMs":5})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("network: negative loss")
        << "/dev/voice/network" << QByteArray(R"({"room":"order-6","loss":-1})") << 400 << "INVALID_REQUEST";
    // The period has to be above zero. The good quality must not be applied either, as in the row
    // on quality 7.
    QTest::newRow("network: report period 0")
        << "/dev/voice/network" << QByteArray(R"({"reportIntervalMs":0,"quality":2})") << 400
        << "INVALID_REQUEST";
    QTest::newRow("network: unknown room")
        << "/dev/voice/network" << QByteArray(R"({"room":"nowhere","quality":2})") << 404
        << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("kick: no user") << "/dev/voice/kick" << QByteArray(R"({"reason":"x"})") << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("takeover: answer 500")
        << "/dev/voice/takeover" << QByteArray(R"({"answer":500})") << 400 << "INVALID_REQUEST";
    QTest::newRow("takeover: unknown answer")
        << "/dev/voice/takeover" << QByteArray(R"({"answer":"gone"})") << 400 << "INVALID_REQUEST";
    QTest::newRow("takeover: unknown account")
        << "/dev/voice/takeover" << QByteArray(R"({"account":"acct_nobody"})") << 404 << "ACCOUNT_NOT_FOUND";
}

// Creates a client and a claim first, so that the state compared afterwards has something a
// refused request could have damaged.
void TstDevVoiceRooms::controlsRefused() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    LiveSocket *live = enter(voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann));
    QCOMPARE(
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, claimBody("order", 6)).status,
        200);
    // Taken after the setup, so that entering and claiming are already part of the state to be
    // kept.
    const QJsonObject before = state();
    // The count is compared again below. The report period is left alone here, since a short one
    // such as 20 ms would add messages in between.
    const qsizetype heard = live->messages.size();

    // Sent without an account token: the /dev/ controls do not ask for one.
    const HttpAnswer answer = m_harness.send("POST", path, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    // Nothing changed: no room, member, network, period or claim, and no message.
    QCOMPARE(state(), before);
    // A message that should not come cannot be waited for, so a stray one gets 30 ms to arrive.
    QTest::qWait(30);
    QCOMPARE(live->messages.size(), heard);
}

// --- The listed rooms' lever ------------------------------------------------

QJsonObject TstDevVoiceRooms::listedRoom(const QString &id) {
    const QJsonArray items =
        call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json()["items"].toArray();
    for (const QJsonValue &item : items) {
        if (item["id"].toString() == id)
            return item.toObject();
    }
    return {};
}

// The status and flag columns hold the room as it must be after the change, including values the
// body leaves alone. The last two say how a token request is then answered.
void TstDevVoiceRooms::roomControl_data() {
    QTest::addColumn<QString>("room");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canJoin");
    QTest::addColumn<bool>("transportReady");
    QTest::addColumn<int>("tokenStatus");
    QTest::addColumn<QString>("tokenError");
    // A granted token has no error field, which reads as empty text; hence the empty string in
    // this column.
    QTest::newRow("invite to a locked room")
        << "vr_locked" << QJsonObject{{"canJoin", true}} << "active" << true << true << 200 << "";
    QTest::newRow("desktop voice ready")
        << "vr_web" << QJsonObject{{"transportReady", true}} << "active" << true << true << 200 << "";
    QTest::newRow("take the invitation back") << "vr_open" << QJsonObject{{"canJoin", false}} << "active"
                                              << false << true << 403 << "VOICE_ROOM_FORBIDDEN";
    QTest::newRow("desktop voice gone") << "vr_open" << QJsonObject{{"transportReady", false}} << "active"
                                        << true << false << 409 << "VOICE_TRANSPORT_NOT_READY";
    // Both flags stay true, so the refusal comes from the status alone.
    QTest::newRow("archive") << "vr_open" << QJsonObject{{"status", "archived"}} << "archived" << true << true
                             << 409 << "VOICE_ROOM_ARCHIVED";
    QTest::newRow("bring back from the archive")
        << "vr_old" << QJsonObject{{"status", "active"}} << "active" << true << true << 200 << "";
    // Three fields change in one request. The token is refused for the missing permission, though
    // desktop voice is now ready.
    QTest::newRow("all three") << "vr_web"
                               << QJsonObject{{"canJoin", false},
                                              {"transportReady", true},
                                              {"status", "full"}}
                               << "full" << false << true << 403 << "VOICE_ROOM_FORBIDDEN";
    // An empty object is a valid request: it is answered with 200 and the present values.
    QTest::newRow("empty body changes nothing")
        << "vr_locked" << QJsonObject{} << "active" << false << true << 403 << "VOICE_ROOM_FORBIDDEN";
}

// Changes a listed room and follows the effect through the reply, the list, the token request and
// finally a reset.
void TstDevVoiceRooms::roomControl() {
    QFETCH(QString, room);
    QFETCH(QJsonObject, body);
    QFETCH(QString, status);
    QFETCH(bool, canJoin);
    QFETCH(bool, transportReady);
    QFETCH(int, tokenStatus);
    QFETCH(QString, tokenError);
    const QJsonObject before = listedRoom(room);
    // listedRoom() gives an empty object for an unknown id; without this check a misspelt room
    // would go unnoticed at this point.
    QVERIFY(!before.isEmpty());

    const HttpAnswer answer = dev(QStringLiteral("/dev/voice/rooms/") + room, body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json(), (QJsonObject{{"ok", true},
                                         {"room", QJsonObject{{"id", room},
                                                              {"status", status},
                                                              {"canJoin", canJoin},
                                                              {"transportReady", transportReady}}}}));

    // The list answers the new values and nothing else of the room moved.
    QJsonObject expected = before;
    expected["status"] = status;
    // Replaces the permissions as a whole, so canJoin must be the only entry the list has there.
    expected["permissions"] = QJsonObject{{"canJoin", canJoin}};
    expected["transportReady"] = transportReady;
    QCOMPARE(listedRoom(room), expected);
    // So does the room's token, for another account too.
    const HttpAnswer token = call("POST", QStringLiteral("/api/v1/voice/rooms/%1/token").arg(room), m_bob);
    QCOMPARE(token.status, tokenStatus);
    QCOMPARE(token.json()["error"].toString(), tokenError);

    // A reset brings the fixture's room back (and ends every session).
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);
    // The old token ended with the reset, and with it listedRoom() would find nothing. Bob's token
    // is not renewed, so nothing after this may use it.
    m_ann = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(listedRoom(room), before);
}

void TstDevVoiceRooms::roomControlRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown room") << "/dev/voice/rooms/vr_nowhere" << QByteArray(R"({"canJoin":true})") << 404
                                  << "VOICE_ROOM_NOT_FOUND";
    // Order 6 does have a voice room, but this lever knows only the rooms of the list.
    QTest::newRow("an order is no listed room")
        << "/dev/voice/rooms/6" << QByteArray(R"({"canJoin":true})") << 404 << "VOICE_ROOM_NOT_FOUND";
    QTest::newRow("canJoin not a flag")
        << "/dev/voice/rooms/vr_locked" << QByteArray(R"({"canJoin":"yes"})") << 400 << "INVALID_REQUEST";
    // A number is not taken for a flag, so 1 does not count as true.
    QTest::newRow("transportReady as a number")
        << "/dev/voice/rooms/vr_web" << QByteArray(R"({"transportReady":1})") << 400 << "INVALID_REQUEST";
    QTest::newRow("empty status") << "/dev/voice/rooms/vr_open" << QByteArray(R"({"status":""})") << 400
                                  << "INVALID_REQUEST";
    // Null is refused and is not the same as leaving the field out, which keeps the old status.
    QTest::newRow("status not text") << "/dev/voice/rooms/vr_open" << QByteArray(R"({"status":null})") << 400
                                     << "INVALID_REQUEST";
    // The list does show a name, but this lever cannot change it.
    QTest::newRow("unknown field") << "/dev/voice/rooms/vr_open" << QByteArray(R"({"name":"Other"})") << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("body not an object")
        << "/dev/voice/rooms/vr_open" << QByteArray(R"([true])") << 400 << "INVALID_REQUEST";
    // The good field is not applied when another one is bad.
    QTest::newRow("one good field, one bad")
        << "/dev/voice/rooms/vr_locked" << QByteArray(R"({"canJoin":true,"transportReady":"no"})") << 400
        << "INVALID_REQUEST";
    // Both flags differ from the fixture's values and the bad field comes last. Applying fields
    // one by one as they are read would show in the list.
    QTest::newRow("good flags, bad status")
        << "/dev/voice/rooms/vr_web" << QByteArray(R"({"canJoin":false,"transportReady":true,"status":7})")
        << 400 << "INVALID_REQUEST";
}

void TstDevVoiceRooms::roomControlRefused() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The whole list is kept, not one room, so a change that landed on another room is noticed
    // too.
    const QJsonObject before = call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json();
    // Makes sure the snapshot is a real list. Two refused requests would also compare equal.
    QCOMPARE(before["items"].toArray().size(), 4);

    const HttpAnswer answer = m_harness.send("POST", path, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json(), before);
}

// As a QCoreApplication program it still has the event loop that the sockets and the waits need.
QTEST_GUILESS_MAIN(TstDevVoiceRooms)
#include "tst_devvoicerooms.moc"
