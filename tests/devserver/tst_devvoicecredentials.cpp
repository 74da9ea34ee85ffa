// The stand-in voice service's credentials: the voice tokens of orders and rooms, their refusals, and the
// rooms list with its languages.

#include "DemoData.h"
#include "DevServer.h"
#include "VoiceService.h"
#include "VoiceWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::devserver;

class TstDevVoiceCredentials : public quolm::test::VoiceWorld {
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void tokensNeedTheSigner();
    void roomsListAndLanguage();
    void roomLanguageRefused_data();
    void roomLanguageRefused();
};

// --- Credentials ----------------------------------------------------------

void TstDevVoiceCredentials::tokens_data() {
    // Columns are matched to the QFETCH lines in tokens() by name and type, so both places must
    // change together. An empty account means a request without a token.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result"); // the room key, or the error code

    // Without a key of its own, order 6 gets one built from its id: "order-6".
    QTest::newRow("order with voice") << "ann"
                                      << "/api/v1/orders/6/voice/token" << 200 << "order-6";
    QTest::newRow("order's own room key") << "ann"
                                          << "/api/v1/orders/so_8/voice/token" << 200 << "trtc-eight";
    QTest::newRow("order without voice") << "ann"
                                         << "/api/v1/orders/7/voice/token" << 409 << "VOICE_NOT_AVAILABLE";
    QTest::newRow("unknown order") << "ann"
                                   << "/api/v1/orders/99/voice/token" << 404 << "ORDER_NOT_FOUND";
    // Bob gets the same 404 as for an order that does not exist, so the answer does not reveal
    // that order 6 is there.
    QTest::newRow("another account's order") << "bob"
                                             << "/api/v1/orders/6/voice/token" << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("order, no token") << ""
                                     << "/api/v1/orders/6/voice/token" << 401 << "AUTH_REQUIRED";
    // Listed rooms use another prefix than orders: vr_open becomes "room-vr_open".
    QTest::newRow("listed room") << "bob"
                                 << "/api/v1/voice/rooms/vr_open/token" << 200 << "room-vr_open";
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

void TstDevVoiceCredentials::tokens() {
    QFETCH(QString, who);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, result);
    // A name other than the two accounts falls through to a null string, which the AUTH_REQUIRED
    // rows rely on.
    const QString token = who == "ann" ? m_ann : who == "bob" ? m_bob : QString();
    const HttpAnswer answer = call("POST", path, token);
    QCOMPARE(answer.status, status);
    // For refusals the result column holds the error code. The row ends here because there are no
    // credentials to look into.
    if (status != 200) {
        QCOMPARE(answer.json()["error"].toString(), result);
        QVERIFY(!answer.json().contains("voice"));
        return;
    }
    const QJsonObject voice = answer.json()["voice"].toObject();
    // Exactly the four fields checked below; one more field in the answer would fail here.
    QCOMPARE(voice.size(), 4);
    QCOMPARE(voice["strRoomId"].toString(), result);
    QCOMPARE(voice["userId"].toString(), who == "ann" ? QStringLiteral("7001") : QStringLiteral("7002"));
    // The app id must be a JSON number; the same digits as text would fail.
    QVERIFY(voice["sdkAppId"].isDouble());
    QVERIFY(!voice["userSig"].toString().isEmpty());
    // The credentials are good for the room they name.
    QCOMPARE(enter(voice)->messages.first()["type"].toString(), QStringLiteral("entered"));
}

void TstDevVoiceCredentials::tokensNeedTheSigner() {
    // The signer is switched off before asking. Both paths below answer 200 in the rows of
    // tokens(), so the signer alone explains the 503.
    QCOMPARE(dev(QStringLiteral("/dev/voice"), {{"signerConfigured", false}}).status, 200);
    for (const char *path : {"/api/v1/orders/6/voice/token", "/api/v1/voice/rooms/vr_open/token"}) {
        const HttpAnswer answer = call("POST", QLatin1String(path), m_ann);
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.json()["error"].toString(), QStringLiteral("VOICE_SIGNER_NOT_CONFIGURED"));
    }
}

void TstDevVoiceCredentials::roomsListAndLanguage() {
    const HttpAnswer listed = call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann);
    QCOMPARE(listed.status, 200);
    const QJsonArray items = listed.json()["items"].toArray();
    // The checks below go by position: open, archived, not joinable, without desktop voice. A
    // fixture room added or moved shifts them.
    QCOMPARE(items.size(), 4);
    const QJsonObject open = items.at(0).toObject();
    QCOMPARE(open["id"].toString(), QStringLiteral("vr_open"));
    QCOMPARE(open["name"].toString(), QStringLiteral("VR_OPEN"));
    QCOMPARE(open["roomType"].toString(), QStringLiteral("squad"));
    // Nobody has entered yet, so the one member is the simulated one already in the room.
    QCOMPARE(open["memberCount"].toInt(), 1);
    QCOMPARE(open["maxMembers"].toInt(), 5);
    QCOMPARE(open["permissions"]["canJoin"].toBool(), true);
    QCOMPARE(open["transportReady"].toBool(), true);
    // A missing key would read as undefined, for which isNull() is false. The field must therefore
    // be present and null.
    QVERIFY(open["preferredLanguage"].isNull());
    QCOMPARE(open["defaultLanguage"].toString(), QStringLiteral("es"));
    // The client hides archived rooms itself: they are listed.
    QCOMPARE(items.at(1)["status"].toString(), QStringLiteral("archived"));
    QCOMPARE(items.at(2)["permissions"]["canJoin"].toBool(), false);
    QCOMPARE(items.at(3)["transportReady"].toBool(), false);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/voice/rooms"), QString()).status, 401);

    // A client in the room counts.
    enter(voiceOf(QStringLiteral("/api/v1/voice/rooms/vr_open/token"), m_bob));
    // The simulated member plus Bob's client: 1 + 1 = 2.
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json()["items"][0]["memberCount"].toInt(),
        2);

    // Ann's language choice is hers alone.
    const HttpAnswer chosen = call("PATCH", QStringLiteral("/api/v1/voice/rooms/vr_open/me/preferences"),
                                   m_ann, {{"preferredLanguage", "ja"}});
    QCOMPARE(chosen.status, 200);
    QCOMPARE(chosen.json()["preferredLanguage"].toString(), QStringLiteral("ja"));
    // Reading the list again shows that the choice was stored, not merely echoed by the PATCH.
    QCOMPARE(
        call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann).json()["items"][0]["preferredLanguage"],
        QJsonValue("ja"));
    QVERIFY(call("GET", QStringLiteral("/api/v1/voice/rooms"), m_bob)
                .json()["items"][0]["preferredLanguage"]
                .isNull());
}

void TstDevVoiceCredentials::roomLanguageRefused_data() {
    QTest::addColumn<QString>("room");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown room") << "vr_none" << QByteArray(R"({"preferredLanguage":"ja"})") << 404
                                  << "VOICE_ROOM_NOT_FOUND";
    // Text that is not an accepted language has its own error code, unlike the wrong JSON types in
    // the next two rows.
    QTest::newRow("not a language") << "vr_open" << QByteArray(R"({"preferredLanguage":"zh-cn"})") << 400
                                    << "UNSUPPORTED_LANGUAGE";
    QTest::newRow("not text") << "vr_open" << QByteArray(R"({"preferredLanguage":7})") << 400
                              << "INVALID_REQUEST";
    QTest::newRow("not an object") << "vr_open" << QByteArray("[]") << 400 << "INVALID_REQUEST";
}

void TstDevVoiceCredentials::roomLanguageRefused() {
    QFETCH(QString, room);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The body goes out as raw bytes, so a row can send something that is not an object, such as
    // [].
    const HttpAnswer answer = m_harness.sendWithToken(
        "PATCH", QStringLiteral("/api/v1/voice/rooms/%1/me/preferences").arg(room), m_ann, body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), error);
    // Nothing was chosen.
    QVERIFY(call("GET", QStringLiteral("/api/v1/voice/rooms"), m_ann)
                .json()["items"][0]["preferredLanguage"]
                .isNull());
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstDevVoiceCredentials)
#include "tst_devvoicecredentials.moc"
