// The voice session of the main window against the stand-in services'
// simulated room: another endpoint taking the voice over makes the client
// leave by itself and say where the voice went, and a sign-out while in the
// room takes the member out of it.

#include "app/MainUi.h"
#include "harness/AwaitTask.h"
#include "support/MainUiFixture.h"
#include "ui/net/CoreApi.h"
#include "ui/net/RequestOptions.h"
#include "ui/shell/AppShell.h"
#include "ui/signin/SignInController.h"
#include "ui/voice/ClaimContext.h"
#include "ui/voice/EndpointOwner.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceTransport.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString order = QStringLiteral("so_20418");

} // namespace

class VoiceSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        m_app.makeAudioKit = [](HttpClient &http, const QUrl &voiceOrigin) {
            return std::unique_ptr<AudioRoomKit>(std::make_unique<SimulatedRoomKit>(http, voiceOrigin));
        };
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        m_app.signIn();
        QVERIFY(m_app.ui().voice());
    }

    void cleanup() { m_app.stop(); }

    void aTakeoverLeavesTheRoomByItself_data() {
        QTest::addColumn<QString>("endpointType");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("where");
        QTest::newRow("a browser, answered inactive") << "browser"
                                                      << "inactive"
                                                      << "another browser window";
        QTest::newRow("another desktop, answered inactive") << "raruri"
                                                            << "inactive"
                                                            << "Quolm Raruri";
        // A refusal says nothing of who took the voice.
        QTest::newRow("answered 409") << "raruri"
                                      << "409"
                                      << "another voice endpoint";
    }

    void aTakeoverLeavesTheRoomByItself() {
        QFETCH(QString, endpointType);
        QFETCH(QString, answer);
        QFETCH(QString, where);
        const VoiceCredentials credentials = enterOrderRoom();
        QJsonObject takeover{{"endpointType", endpointType}};
        takeover.insert("answer", answer == QLatin1String("inactive") ? QJsonValue(answer)
                                                                      : QJsonValue(answer.toInt()));
        QCOMPARE(m_app.services().postJson(QStringLiteral("/dev/voice/takeover"), takeover).status, 200);

        // The next heartbeat (every 2.5 s) learns it.
        QTRY_COMPARE_WITH_TIMEOUT(voice().current().state, QStringLiteral("idle"), 8000);
        QCOMPARE(m_app.ui().voiceLine().text(),
                 QStringLiteral("Voice moved to %1. This client left the room automatically.").arg(where));
        QVERIFY(!m_app.ui().voiceClaim().currentOwner());
        QTRY_VERIFY(!isMember(credentials));
    }

    // Signing out leaves the room before the sign-out ends.
    void aSignOutTakesTheMemberOutOfTheRoom() {
        const VoiceCredentials credentials = enterOrderRoom();
        m_app.shell().signIn().signOut();
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        QVERIFY(!isMember(credentials));
        QCOMPARE(voice().current().state, QStringLiteral("idle"));
        QVERIFY(!m_app.ui().voiceClaim().currentOwner());
    }

private:
    VoiceTransport &voice() { return *m_app.ui().voice(); }

    // Joins the demo order's room and claims the voice, as the voice flow
    // does.
    VoiceCredentials enterOrderRoom() {
        HttpResponse issued = test::awaitTask(m_app.ui().api().authorizedRequest(
            QStringLiteral("/api/v1/orders/") + order + QStringLiteral("/voice/token"),
            RequestOptions::postJson({})));
        const std::optional<VoiceCredentials> credentials = VoiceCredentials::fromJson(
            QJsonDocument::fromJson(issued.body).object().value(QStringLiteral("voice")).toObject());
        if (!credentials)
            qFatal("no voice credentials: %d", issued.status);
        test::awaitTask(voice().join(*credentials, {}));
        const EndpointOwner owner =
            test::awaitTask(m_app.ui().voiceClaim().claim(ClaimContext{QStringLiteral("order"), order}));
        if (!owner.holds() || !isMember(*credentials))
            qFatal("not in the room");
        return *credentials;
    }

    bool isMember(const VoiceCredentials &credentials) {
        return m_app.services().voiceRoomHasClient(credentials.strRoomId, credentials.userId);
    }

    test::MainUiFixture m_app;
};

QTEST_MAIN(VoiceSessionTest)
#include "tst_voicesession.moc"
