// The simulated room kit under the voice session, against the stand-in
// services' room: entering with the issued credentials, the participants
// and network reports that arrive, a kick, an interruption that keeps the
// call, a signature the room refuses, and a leave the room sees.

#include "DevServerHarness.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "ui/net/ApiBase.h"
#include "ui/net/HttpClient.h"
#include "ui/net/OriginAllowList.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceTransport.h"
#include "ui/voice/kit/SimulatedRoomKit.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString order = QStringLiteral("so_20418");

} // namespace

// Each test function and each data row gets its own services, HTTP client, kit and transport, so a
// kick or a network setting from one cannot reach the next. The tests act on the room from the
// server's side through dev() and read the result from m_voice->current(). Changes that arrive
// through the event loop are polled with the QTRY macros, the rest are compared at once.
class TestSimulatedRoomKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row. A failed QVERIFY returns from
    // here early, so m_voice can still be null when cleanup runs.
    void init() {
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(m_services.start(demo.readAll(), &error), qPrintable(error));
        // credentialsFor sends this token with each request, so the sign-in has to come before any
        // test body.
        m_token = m_services.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
        QVERIFY(!m_token.isEmpty());
        // The stand-in plays the core API and the voice host.
        m_http = std::make_unique<HttpClient>(
            OriginAllowList(ApiBase::resolve(m_services.baseUrl().toString(), {}), m_services.baseUrl(), {}));
        // The kit is handed the client itself and the transport the kit, so they are built in this
        // order and cleanup destroys them in reverse.
        m_kit = std::make_unique<SimulatedRoomKit>(*m_http, m_services.baseUrl());
        m_voice = std::make_unique<VoiceTransport>(*m_kit);
        // Reports every 50 ms instead of every 2 s.
        QVERIFY(dev("/dev/voice/network", {{"reportIntervalMs", 50}}));
    }

    // Leaves the room while the services still run and waits for the leave to finish, whatever
    // state the test ended in. The null check covers an init that failed before the transport was
    // made.
    void cleanup() {
        if (m_voice)
            test::awaitTask(m_voice->leave());
        // The user goes before what it uses: transport, kit, client, and the services last.
        m_voice.reset();
        m_kit.reset();
        m_http.reset();
        m_services.reset();
    }

    // The order's room with its team, then the network as the room reports
    // it, and a leave that takes this member out of the room.
    void joinsSeesTheRoomAndLeaves() {
        const VoiceCredentials credentials = credentialsFor(order);
        test::awaitTask(m_voice->join(credentials, {}));
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
        QCOMPARE(m_voice->current().roomKey, std::optional<QString>(credentials.strRoomId));
        // The other members arrive after the join has finished, so the list is polled, not
        // compared at once.
        QTRY_VERIFY(!m_voice->current().remoteUserIds.isEmpty());
        // Everyone already in the room is expected to have audio, and both lists must be filled by
        // the time the first one is seen filled.
        QCOMPARE(m_voice->current().remoteAudioUserIds.size(), m_voice->current().remoteUserIds.size());
        QVERIFY(isMember(credentials.strRoomId, credentials.userId));

        // One report carries all three values. Once the round trip reads 120, the loss of 4 and
        // the quality of 3 must be there too, which is why only the first comparison waits.
        QVERIFY(dev("/dev/voice/network",
                    {{"room", credentials.strRoomId}, {"quality", 3}, {"rttMs", 120}, {"loss", 4}}));
        QTRY_COMPARE(m_voice->current().uplinkRttMs, std::optional<double>(120));
        QCOMPARE(m_voice->current().downlinkLoss, std::optional<double>(4));
        QCOMPARE(m_voice->current().uplinkNetworkQuality, std::optional<double>(3));

        // A participant comes and goes.
        QVERIFY(dev("/dev/voice/participant", {{"room", credentials.strRoomId}, {"userId", "guest-1"}}));
        // The member and their audio are awaited separately, so the audio list may follow the
        // member list.
        QTRY_VERIFY(m_voice->current().remoteUserIds.contains(QStringLiteral("guest-1")));
        QTRY_VERIFY(m_voice->current().remoteAudioUserIds.contains(QStringLiteral("guest-1")));
        QVERIFY(dev("/dev/voice/participant",
                    {{"room", credentials.strRoomId}, {"userId", "guest-1"}, {"remove", true}}));
        QTRY_VERIFY(!m_voice->current().remoteUserIds.contains(QStringLiteral("guest-1")));

        test::awaitTask(m_voice->leave());
        QCOMPARE(m_voice->current().state, QStringLiteral("idle"));
        // The transport is idle as soon as the leave finishes, but the server may take the member
        // out a moment later.
        QTRY_VERIFY(!isMember(credentials.strRoomId, credentials.userId));
    }

    // An interruption moves only the connection, never the call's state.
    void anInterruptionKeepsTheCall() {
        const VoiceCredentials credentials = credentialsFor(order);
        test::awaitTask(m_voice->join(credentials, {}));
        // The room comes back by itself after one second, so the 5000 ms wait further down leaves
        // about four seconds for the client to notice.
        QVERIFY(dev("/dev/voice/network", {{"room", credentials.strRoomId}, {"interruptSeconds", 1}}));
        QTRY_COMPARE(m_voice->current().connectionState, QStringLiteral("connecting"));
        // The flag is compared without waiting, so it has to change together with connectionState.
        // The same holds for its return to false below.
        QVERIFY(m_voice->current().reconnecting);
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(m_voice->current().connectionState, QStringLiteral("connected"), 5000);
        QVERIFY(!m_voice->current().reconnecting);
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
    }

    // A socket that drops after the entry: reconnecting, the call goes on,
    // and the client enters again by itself.
    void aDroppedSocketEntersAgain() {
        const VoiceCredentials credentials = credentialsFor(order);
        test::awaitTask(m_voice->join(credentials, {}));
        // The drop names the user, not the room: it cuts this client's socket and leaves the
        // room's network settings alone.
        QVERIFY(dev("/dev/voice/drop", {{"userId", credentials.userId}}));
        QTRY_COMPARE(m_voice->current().connectionState, QStringLiteral("connecting"));
        QVERIFY(m_voice->current().reconnecting);
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
        QTRY_COMPARE_WITH_TIMEOUT(m_voice->current().connectionState, QStringLiteral("connected"), 5000);
        QVERIFY(!m_voice->current().reconnecting);
        // The server's own list must hold the member again. This shows a real second entry, where
        // the client's state alone could not.
        QTRY_VERIFY(isMember(credentials.strRoomId, credentials.userId));
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
    }

    // The reason the server sends, then the one the transport shows. Both rows expect it
    // unchanged, so a reason other than "kick" must pass through as it is.
    void theRoomRemovesThisClient_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a kick") << "kick"
                                << "kick";
        QTest::newRow("a reason of its own") << "dissolved"
                                             << "dissolved";
    }

    void theRoomRemovesThisClient() {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        const VoiceCredentials credentials = credentialsFor(order);
        test::awaitTask(m_voice->join(credentials, {}));
        QVERIFY(dev("/dev/voice/kick", {{"userId", credentials.userId}, {"reason", reason}}));
        // The removal is awaited through the state. The error code and the reason are then
        // compared at once, so they must be set no later than the state. The code is the same for
        // both rows; what differs is kickedReason.
        QTRY_COMPARE(m_voice->current().state, QStringLiteral("error"));
        QCOMPARE(m_voice->current().lastError, std::optional<QString>(QStringLiteral("VOICE_KICKED_OUT")));
        QCOMPARE(m_voice->current().kickedReason, std::optional<QString>(shown));
        // The next join starts at once.
        test::awaitTask(m_voice->join(credentialsFor(order), {}));
        QCOMPARE(m_voice->current().state, QStringLiteral("connected"));
    }

    // The credential field to spoil, then the code the room must answer with.
    void theRoomRefusesBadCredentials_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::newRow("a forged signature") << "userSig"
                                            << "VOICE_SIGNATURE_INVALID";
        // The signature names its room: a socket entering another is told so.
        QTest::newRow("another room") << "strRoomId"
                                      << "VOICE_ROOM_MISMATCH";
    }

    void theRoomRefusesBadCredentials() {
        QFETCH(QString, field);
        QFETCH(QString, code);
        VoiceCredentials credentials = credentialsFor(order);
        // Replacing the last four characters keeps the signature's length, so what the room
        // refuses is its content. The other row keeps the signature and changes the room, so the
        // two no longer agree.
        if (field == QLatin1String("userSig"))
            credentials.userSig =
                credentials.userSig.left(credentials.userSig.size() - 4) + QStringLiteral("AAAA");
        else
            credentials.strRoomId = QStringLiteral("room-other");
        // Stays empty if the join succeeds, and the comparison with the expected code then fails.
        QString raised;
        try {
            test::awaitTask(m_voice->join(credentials, {}));
        } catch (const Failure &failure) {
            raised = failure.code();
        }
        QCOMPARE(raised, code);
        QCOMPARE(m_voice->current().state, QStringLiteral("error"));
        // The code thrown to the caller and the one kept in the state must be the same.
        QCOMPARE(m_voice->current().lastError, std::optional<QString>(raised));
    }

private:
    // Asks the services to change the room. Callers wrap the result in QVERIFY, so a request that
    // fails is reported where it was made and not later as a timeout.
    bool dev(const char *path, const QJsonObject &body) {
        return m_services.control(QString::fromLatin1(path), body);
    }

    // Fetches the credentials again on every call, so the join after a kick does not reuse the
    // earlier ones. A QVERIFY cannot be used in a function that returns a value, so a bad answer
    // ends the whole test program with its status and body.
    VoiceCredentials credentialsFor(const QString &orderId) {
        const auto answer = m_services.sendWithToken(
            "POST", QStringLiteral("/api/v1/orders/") + orderId + QStringLiteral("/voice/token"), m_token);
        const std::optional<VoiceCredentials> credentials =
            VoiceCredentials::fromJson(answer.json().value("voice").toObject());
        // The dereference below relies on qFatal not returning.
        if (!credentials)
            qFatal("no voice credentials: %d %s", answer.status, answer.body.constData());
        return *credentials;
    }

    // The server's view of the room, independent of what the transport reports about itself.
    bool isMember(const QString &room, const QString &userId) {
        return m_services.voiceRoomHasClient(room, userId);
    }

    // Declared first so that it is destroyed last, after the client, kit and transport that talk
    // to it.
    test::DevServerHarness m_services;
    QString m_token;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SimulatedRoomKit> m_kit;
    std::unique_ptr<VoiceTransport> m_voice;
};

// An application object without a GUI is enough: the sockets and the QTRY macros need an event
// loop but no display.
QTEST_GUILESS_MAIN(TestSimulatedRoomKit)
#include "tst_simulatedroomkit.moc"
