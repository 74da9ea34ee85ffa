// The stand-in voice service's endpoint claims and takeovers, faults on its routes, reset, and the voice part
// of the fixtures.

#include "DemoData.h"
#include "DevServer.h"
#include "VoiceService.h"
#include "VoiceWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::devserver;

// Drives the development server's voice endpoint routes over HTTP as two accounts and checks both
// the answers and the server's own record of them. A claim gives an account's voice to one
// endpoint, heartbeats confirm it, and a release or a takeover ends it. The dev routes switch the
// coordinator, take the voice over, plant faults and reset the world, and state() then shows what
// the server holds. The last two tests leave those routes aside and load fixtures straight into
// DemoData. Expected generations and log positions count from a world in which no claim has been
// made yet.
class TstDevVoiceClaims : public quolm::test::VoiceWorld {
    Q_OBJECT

private Q_SLOTS:
    void claimHeartbeatRelease();
    // Qt Test runs the slot ending in _data first and then calls claimRefused once for each row it
    // made. The two are matched by name alone, so rename them together; the other two pairs work
    // the same way.
    void claimRefused_data();
    void claimRefused();
    void takeover_data();
    void takeover();
    void faultsReachTheVoiceRoutes();
    void resetForgetsRoomsAndClaims();
    void demoFixtureHasVoice();
    void fixtureRefused_data();
    void fixtureRefused();
};

// --- Endpoint claim -------------------------------------------------------

void TstDevVoiceClaims::claimHeartbeatRelease() {
    const QString claimPath = QStringLiteral("/api/v1/voice/endpoint/claim");
    const QString heartbeatPath = QStringLiteral("/api/v1/voice/endpoint/heartbeat");
    const QString releasePath = QStringLiteral("/api/v1/voice/endpoint/release");
    // Ann's order context, sent unchanged by the claim, the first heartbeat and the wrong release
    // below. The server compares context as well as account, so the same body gets a different
    // answer once she has moved to a room.
    const QJsonObject order = claimBody("order", 6);

    const HttpAnswer claimed = call("POST", claimPath, m_ann, order);
    QCOMPARE(claimed.status, 200);
    const QJsonObject owner = claimed.json();
    QCOMPARE(owner["ok"].toBool(), true);
    QCOMPARE(owner["active"].toBool(), true);
    QCOMPARE(owner["action"].toString(), QStringLiteral("claim"));
    // The comparison is with a JSON number, so an id sent as the text "7001" would fail.
    QCOMPARE(owner["userId"], QJsonValue(7001));
    // Captions find the room by the credentials' room id.
    QCOMPARE(owner["roomKey"].toString(),
             voiceOf(QStringLiteral("/api/v1/orders/6/voice/token"), m_ann)["strRoomId"].toString());
    QCOMPARE(owner["endpointType"].toString(), QStringLiteral("raruri"));
    QVERIFY(!owner["endpointId"].toString().isEmpty());
    // Generations start at 1 and count per account: Ann's next claim gets 2, while Bob's first one
    // gets 1.
    QCOMPARE(owner["generation"].toInt(), 1);
    QVERIFY(owner.contains("takenOverBy") && owner["takenOverBy"].isNull());

    const HttpAnswer beat = call("POST", heartbeatPath, m_ann, order);
    QCOMPARE(beat.status, 200);
    // Only the action may differ from the claim's answer. Copying the whole object also pins
    // endpointId and generation, so a heartbeat that issued a new id or raised the generation
    // would fail here.
    QJsonObject expectedBeat = owner;
    expectedBeat["action"] = "heartbeat";
    QCOMPARE(beat.json(), expectedBeat);

    // A heartbeat for another context than the one held.
    QCOMPARE(call("POST", heartbeatPath, m_ann, claimBody("order", "so_8")).status, 409);

    // Every claim raises the generation, also for the same context; another
    // account's claims are its own.
    const HttpAnswer again = call("POST", claimPath, m_ann, claimBody("room", "vr_open"));
    // Ann moves from the order to the room without releasing first. The new claim replaces the old
    // one, which makes the order context the one not held from here on.
    QCOMPARE(again.json()["generation"].toInt(), 2);
    QCOMPARE(again.json()["roomKey"].toString(), QStringLiteral("room-vr_open"));
    QVERIFY(again.json()["endpointId"] != owner["endpointId"]);
    QCOMPARE(call("POST", claimPath, m_bob, claimBody("room", "vr_open")).json()["generation"].toInt(), 1);

    // Releasing what is not held gives nothing back and changes nothing.
    const HttpAnswer wrongRelease = call("POST", releasePath, m_ann, order);
    // Releasing a context that is not held is answered with 200 and not with an error, so the body
    // has to tell the caller that nothing was released.
    QCOMPARE(wrongRelease.status, 200);
    QCOMPARE(wrongRelease.json()["active"].toBool(), false);
    QVERIFY(wrongRelease.json()["endpointId"].isNull());
    // This heartbeat is the proof that the wrong release left the room claim standing; the release
    // answer alone could not show it.
    QCOMPARE(call("POST", heartbeatPath, m_ann, claimBody("room", "vr_open")).json()["active"].toBool(),
             true);

    const HttpAnswer released = call("POST", releasePath, m_ann, claimBody("room", "vr_open"));
    QCOMPARE(released.status, 200);
    QCOMPARE(released.json()["action"].toString(), QStringLiteral("release"));
    QCOMPARE(released.json()["active"].toBool(), false);
    // A release that succeeds names the endpoint it gave up, here the one from the second claim
    // and not the first.
    QCOMPARE(released.json()["endpointId"], again.json()["endpointId"]);
    const HttpAnswer afterRelease = call("POST", heartbeatPath, m_ann, claimBody("room", "vr_open"));
    // With nothing held the answer is 404. The 409 further up came from holding a different
    // context, so a client can tell the two cases apart.
    QCOMPARE(afterRelease.status, 404);
    QCOMPARE(afterRelease.json()["error"].toString(), QStringLiteral("VOICE_ENDPOINT_NOT_CLAIMED"));

    // The calls are on record, the refused one too, without any token.
    const QJsonArray calls = state()["claims"].toArray();
    // Each logged call becomes "action status", which lets one list comparison check number, order
    // and result together.
    QStringList actions;
    for (const QJsonValue &entry : calls)
        actions.append(entry["action"].toString() + QLatin1Char(' ') +
                       QString::number(entry["status"].toInt()));
    // Nine calls in the order they were sent. The fifth is Bob's claim, and the sixth is the wrong
    // release, which is logged as 200 like a real one.
    QCOMPARE(actions, (QStringList{"claim 200", "heartbeat 200", "heartbeat 409", "claim 200", "claim 200",
                                   "release 200", "heartbeat 200", "release 200", "heartbeat 404"}));
    QCOMPARE(calls.at(0)["contextId"], QJsonValue(6));
    // Index 3 is Ann's second claim, the one for the room. The log names the account, while the
    // request carried only a token.
    QCOMPARE(calls.at(3)["account"].toString(), QStringLiteral("acct_ann"));
    // The search runs over the whole serialized state and not over chosen fields, so a token that
    // turned up in a newly added field would be caught too.
    QVERIFY(!QJsonDocument(state()).toJson().contains(m_ann.toUtf8()));
    // The endpoints are keyed by account. Ann released hers and Bob did not, so his is the one
    // left.
    QCOMPARE(state()["endpoints"].toObject().keys(), QStringList{"acct_bob"});
}

void TstDevVoiceClaims::claimRefused_data() {
    // Bodies are raw bytes so that a row can send JSON that claimBody would not build, such as a
    // bare array. The error column is checked twice, in the answer and in the call log.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("coordinator");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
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
    // No claim is held at this point, yet the answer is 400 and not 404: the body is checked
    // before the server looks for a claim.
    QTest::newRow("no context id") << "heartbeat" << QByteArray(R"({"contextType":"order"})") << true << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("not an object") << "release" << QByteArray("[]") << true << 400 << "INVALID_REQUEST";
    // The same context is claimed with success in claimHeartbeatRelease, so the coordinator switch
    // alone causes this 503.
    QTest::newRow("no coordinator") << "claim" << QByteArray(R"({"contextType":"order","contextId":6})")
                                    << false << 503 << "VOICE_ENDPOINT_UNAVAILABLE";
}

void TstDevVoiceClaims::claimRefused() {
    QFETCH(QString, action);
    QFETCH(QByteArray, body);
    QFETCH(bool, coordinator);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The switch is set in each row, also when it is true, so a row does not depend on what the
    // one before it left.
    QCOMPARE(dev(QStringLiteral("/dev/voice"), {{"coordinatorConfigured", coordinator}}).status, 200);
    const HttpAnswer answer =
        m_harness.sendWithToken("POST", QStringLiteral("/api/v1/voice/endpoint/") + action, m_ann, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    QVERIFY(state()["endpoints"].toObject().isEmpty());
    // Refused calls are logged with their error. Entry 0 is this row's call only as long as the
    // log is empty when the row starts.
    QCOMPARE(state()["claims"][0]["error"].toString(), error);
    // An empty token gives 401 for each row's body, even for "[]" and with the coordinator off, so
    // the account check comes before the checks of body and coordinator.
    QCOMPARE(m_harness.sendWithToken("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), QString(), body)
                 .status,
             401);
}

void TstDevVoiceClaims::takeover_data() {
    // The answer is a JSON value because it may be text, a number or nothing. It chooses what the
    // replaced desktop hears on its heartbeats; status and error are what that should look like to
    // the client.
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("inactive") << QJsonValue("inactive") << 200 << "";
    // Undefined marks the row that sends no answer key at all and expects the same result as
    // "inactive".
    QTest::newRow("left out: inactive") << QJsonValue(QJsonValue::Undefined) << 200 << "";
    QTest::newRow("401") << QJsonValue(401) << 401 << "AUTH_REQUIRED";
    QTest::newRow("403") << QJsonValue(403) << 403 << "VOICE_ENDPOINT_FORBIDDEN";
    QTest::newRow("404") << QJsonValue(404) << 404 << "VOICE_ENDPOINT_NOT_CLAIMED";
    QTest::newRow("409") << QJsonValue(409) << 409 << "VOICE_ENDPOINT_TAKEN_OVER";
}

void TstDevVoiceClaims::takeover() {
    QFETCH(QJsonValue, answer);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QString heartbeatPath = QStringLiteral("/api/v1/voice/endpoint/heartbeat");
    const QJsonObject order = claimBody("order", 6);
    const QJsonObject claimed =
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).json();
    QCOMPARE(claimed["generation"].toInt(), 1);

    // The request names no account; Ann's claim is the only one made so far in this test.
    QJsonObject takeover{{"endpointType", "browser"}};
    if (!answer.isUndefined())
        takeover.insert("answer", answer);
    const HttpAnswer taken = dev(QStringLiteral("/dev/voice/takeover"), takeover);
    QCOMPARE(taken.status, 200);
    QCOMPARE(taken.json().value("owner")["endpointType"].toString(), QStringLiteral("browser"));
    // A takeover counts like a claim, so the generation goes from 1 to 2. The room key stays that
    // of the order, because only the endpoint changes.
    QCOMPARE(taken.json().value("owner")["generation"].toInt(), 2);
    QCOMPARE(taken.json().value("owner")["roomKey"].toString(), QStringLiteral("order-6"));

    // Every heartbeat of the replaced desktop says so, not only the first.
    for (int beat = 0; beat < 2; ++beat) {
        const HttpAnswer heartbeat = call("POST", heartbeatPath, m_ann, order);
        QCOMPARE(heartbeat.status, status);
        if (status == 200) {
            QCOMPARE(heartbeat.json()["ok"].toBool(), true);
            QCOMPARE(heartbeat.json()["active"].toBool(), false);
            // The whole object is compared, so the desktop learns the type of the new endpoint and
            // no other detail about it.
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
    // The browser is still the owner after the desktop's release. Without this check, a release
    // that dropped the new owner could go unnoticed.
    QCOMPARE(state().value("endpoints")["acct_ann"]["endpointType"].toString(), QStringLiteral("browser"));

    // Claiming again takes the voice back.
    const QJsonObject back =
        call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).json();
    // Claim 1, takeover 2, claim 3: the count goes on across the change of owner and does not
    // start over.
    QCOMPARE(back["generation"].toInt(), 3);
    QCOMPARE(back["active"].toBool(), true);
    // The new claim also ends the answer chosen for the takeover. In the 409 row, for example, the
    // same heartbeat that was refused twice now succeeds.
    QCOMPARE(call("POST", heartbeatPath, m_ann, order).json()["active"].toBool(), true);
}

void TstDevVoiceClaims::faultsReachTheVoiceRoutes() {
    const QJsonObject order = claimBody("order", 6);
    QCOMPARE(call("POST", QStringLiteral("/api/v1/voice/endpoint/claim"), m_ann, order).status, 200);
    // With times set to 1, the fault meets the next heartbeat only, and the one after it gets
    // through to the real route.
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
    // Three endpoint calls were made but two are logged, the claim and the second heartbeat. The
    // fault answers ahead of the voice service, which therefore records nothing.
    QCOMPARE(state()["claims"].toArray().size(), 2);

    // A slow token endpoint still answers with good credentials.
    QCOMPARE(dev(QStringLiteral("/dev/faults"), {{"method", "POST"},
                                                 {"path", "/api/v1/orders/6/voice/token"},
                                                 {"delayMs", 50},
                                                 {"passThrough", true}})
                 .status,
             200);
    // This fault sets no times, yet the list is empty after this one request, so a fault without a
    // count serves once.
    const HttpAnswer slow = call("POST", QStringLiteral("/api/v1/orders/6/voice/token"), m_ann);
    QCOMPARE(slow.status, 200);
    // Entering the room with the delayed answer's credentials shows that passThrough gives the
    // real route's result and not a made-up one.
    QCOMPARE(enter(slow.json()["voice"].toObject())->messages.first()["type"].toString(),
             QStringLiteral("entered"));
    // Both faults were used up by the requests above.
    QVERIFY(m_harness.send("GET", QStringLiteral("/dev/faults")).json()["faults"].toArray().isEmpty());
}

void TstDevVoiceClaims::resetForgetsRoomsAndClaims() {
    // The reset needs something to undo: an open socket, a claim, a removed member and a changed
    // report interval are set up before it.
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
    // The close arrives through the event loop, so the test has to wait for it; reading the flag
    // right after the reset could come too early.
    QVERIFY(QTest::qWaitFor([live] { return live->closed; }, DevServerHarness::waitMs));
    const QJsonObject after = state();
    QVERIFY(after["rooms"].toArray().isEmpty());
    QVERIFY(after["endpoints"].toObject().isEmpty());
    QVERIFY(after["claims"].toArray().isEmpty());
    // The interval was 15 before the reset, so 2000 shows that settings go back to their default
    // along with rooms and claims.
    QCOMPARE(after["reportIntervalMs"].toInt(), 2000);
    QCOMPARE(membersOf("order-6").size(), 0); // not made until touched
    QCOMPARE(dev(QStringLiteral("/dev/voice/participant"),
                 {{"room", "order-6"}, {"userId", "staff-nova"}, {"volume", 50}})
                 .json()["rooms"][0]["members"]
                 .toArray()
                 .size(),
             2);
}

void TstDevVoiceClaims::demoFixtureHasVoice() {
    DemoData demo;
    QString error;
    QVERIFY2(demo.load(QStringLiteral(QUOLM_DEMO_FIXTURE), &error), qPrintable(error));
    QStringList statuses;
    bool archived = false;
    bool locked = false;
    // Looks for at least one archived room and at least one that cannot be joined. A single room
    // may satisfy both.
    for (const VoiceRoomBook::Room &room : demo.voiceRooms().rooms()) {
        archived = archived || room.status == "archived";
        locked = locked || !room.canJoin;
    }
    QVERIFY(archived && locked);
    int withVoice = 0;
    for (const QJsonValue &order : demo.orders().list(demo.orders().ownerAccountId())) {
        if (!order["voiceAvailable"].toBool())
            continue;
        ++withVoice;
        const auto members =
            demo.voiceRooms().membersOf(demo.orders(), VoiceRoomBook::orderRoomKey(order.toObject()));
        // QVERIFY returns from the test when it fails, so members is dereferenced below only when
        // the room was found.
        QVERIFY(members);
        // An order's voice room has one member for each entry in the order's team.
        QCOMPARE(members->size(), order["team"].toArray().size());
    }
    // Without this, a fixture with no voice orders would pass, since the loop would have compared
    // nothing.
    QVERIFY(withVoice > 0);
    // A set drops repeated ids: accounts with the ids 1, 2 and 2 would leave two entries against
    // three accounts, and the comparison below would fail.
    QSet<qint64> userIds;
    for (const AuthAccount &account : demo.auth().accounts())
        userIds.insert(account.userId);
    QCOMPARE(userIds.size(), qsizetype(demo.auth().accounts().size()));
}

void TstDevVoiceClaims::fixtureRefused_data() {
    QTest::addColumn<QString>("where"); // "rooms" or "accounts"
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("named"); // in the error text
    QTest::newRow("rooms not a list") << "rooms" << QByteArray(R"({"id":"a"})") << "voice.rooms";
    // From here on, each room row has one fault in otherwise complete rooms, so the text in the
    // error can be traced to that fault.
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
    // The number 1 is refused and not read as true.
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
    // Each room is valid alone. The error points at index 1 because the clash shows only when the
    // second room brings the key "k" again.
    QTest::newRow("two rooms, one key")
        << "rooms"
        << QByteArray(
               R"([{"id":"a","name":"A","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"roomKey":"k"},{"id":"b","name":"B","roomType":"t","status":"active","canJoin":true,"transportReady":true,"maxMembers":2,"roomKey":"k"}])")
        << "voice.rooms[1]";
    // The list holds the user ids for the accounts in order, here 0 for the first and 2 for the
    // second.
    QTest::newRow("userId 0") << "accounts" << QByteArray("[0, 2]") << "auth.accounts[0].userId";
    QTest::newRow("userId as text") << "accounts" << QByteArray(R"(["7", 2])") << "auth.accounts[0].userId";
    // The first 4 is acceptable by itself, so the second account is the one named.
    QTest::newRow("userId twice") << "accounts" << QByteArray("[4, 4]") << "auth.accounts[1].userId";
}

void TstDevVoiceClaims::fixtureRefused() {
    QFETCH(QString, where);
    QFETCH(QByteArray, value);
    QFETCH(QString, named);
    QJsonObject root = QJsonDocument::fromJson(fixture()).object();
    // A JSON document has to be an object or an array at the top. Wrapping the value in brackets
    // and taking element 0 lets one line parse either: {"id":"a"} becomes [{"id":"a"}] and comes
    // back as the object.
    const QJsonValue parsed = QJsonDocument::fromJson("[" + value + "]").array().at(0);
    if (where == "rooms") {
        // toObject() returns a copy, so the changed object must be put back into root or the edit
        // is lost. The accounts below need this at three levels: entry, list and auth.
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
    // This is the harness's own data and not a fresh object, so the failed load runs against a
    // world that is already filled.
    DemoData &data = m_harness.data();
    QString error;
    QVERIFY(!data.load(path, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // The running world is the one it was.
    QCOMPARE(data.voiceRooms().rooms().size(), size_t(4));
    // In the "userId twice" row the first account's new id 4 is valid, yet 7001 must remain: a
    // load that fails partway may not leave behind what it had already read.
    QCOMPARE(data.auth().accounts().at(0).userId, 7001);
}

// The guiless main sets up a core application, which gives the sockets and waits an event loop
// without needing a display. The moc file is included below because the Q_OBJECT class is declared
// in this source file.
QTEST_GUILESS_MAIN(TstDevVoiceClaims)
#include "tst_devvoiceclaims.moc"
