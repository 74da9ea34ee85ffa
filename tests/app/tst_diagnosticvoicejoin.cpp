// The diagnostic join the voice benchmark starts the client with: once signed
// in it joins the order's room through the voice flow and reports one line,
// the moment it entered when the join ended in the room, else the message
// line; never "joined" for a room it had to leave again.

#include "app/DiagnosticVoiceJoin.h"
#include "app/MainUi.h"
#include "app/MonotonicNs.h"
#include "support/MainUiFixture.h"
#include "ui/shell/AppShell.h"
#include "ui/signin/SignInController.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/VoiceTransport.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using quolm::app::DiagnosticVoiceJoin;

class TestDiagnosticVoiceJoin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        m_lines.clear();
        m_app.makeAudioKit = [](HttpClient &http, const QUrl &voiceOrigin) {
            return std::unique_ptr<AudioRoomKit>(std::make_unique<SimulatedRoomKit>(http, voiceOrigin));
        };
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        QVERIFY(m_app.ui().voice());
    }

    void cleanup() { m_app.stop(); }

    void reportsHowTheJoinEnded_data() {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<bool>("pushToTalk");
        QTest::addColumn<QByteArray>("faultPath");
        QTest::addColumn<QString>("failure");
        QTest::newRow("in the room") << "so_20418" << false << QByteArray() << "";
        QTest::newRow("in the room, muted for push-to-talk") << "so_20418" << true << QByteArray() << "";
        QTest::newRow("an order the account does not have")
            << "so_99999" << false << QByteArray() << "Could not join desktop voice: ORDER_NOT_FOUND";
        // The room was entered (connected for a moment) and left again.
        QTest::newRow("a claim refused after entering")
            << "so_20418" << false << QByteArray("/api/v1/voice/endpoint/claim")
            << "Could not join desktop voice: VOICE_ENDPOINT_CLAIM_REJECTED";
    }

    void reportsHowTheJoinEnded() {
        QFETCH(QString, orderId);
        QFETCH(bool, pushToTalk);
        QFETCH(QByteArray, faultPath);
        QFETCH(QString, failure);
        if (!faultPath.isEmpty()) {
            const QJsonObject fault{{"method", "POST"},
                                    {"path", QString::fromLatin1(faultPath)},
                                    {"status", 200},
                                    {"error", "NOT_GRANTED"}};
            QCOMPARE(m_app.services()
                         .send("POST", QStringLiteral("/dev/faults"), QJsonDocument(fault).toJson())
                         .status,
                     200);
        }
        const long long before = app::monotonicNs();
        // Made before the sign-in, as the client makes it with its window.
        newJoin(orderId, pushToTalk);
        QCoreApplication::processEvents();
        QVERIFY(m_lines.isEmpty());

        m_app.signIn();
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 15000);
        const VoiceSnapshot snapshot = m_app.ui().voice()->current();
        if (failure.isEmpty()) {
            QVERIFY2(m_lines.first().startsWith("voice-joined-ns "), m_lines.first().constData());
            bool ok = false;
            const long long stamp = m_lines.first().mid(16).toLongLong(&ok);
            QVERIFY(ok);
            QVERIFY(stamp >= before && stamp <= app::monotonicNs());
            QCOMPARE(snapshot.state, QStringLiteral("connected"));
            QCOMPARE(snapshot.muted, pushToTalk);
            QCOMPARE(m_app.ui().voiceFlow().state().pushToTalk, pushToTalk);
        } else {
            QCOMPARE(QString::fromUtf8(m_lines.first()), QStringLiteral("voice-join-failed ") + failure);
            QVERIFY(snapshot.state != QLatin1String("connected"));
        }
        QTest::qWait(200);
        QCOMPARE(m_lines.size(), 1);
    }

    // One join for the run: signing in again joins nothing more.
    void aLaterSignInJoinsNothing() {
        newJoin(QStringLiteral("so_20418"), false);
        m_app.signIn();
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 15000);
        m_app.shell().signIn().signOut();
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        QCOMPARE(m_app.ui().voice()->current().state, QStringLiteral("idle"));

        m_app.signIn();
        QTest::qWait(500);
        QCOMPARE(m_lines.size(), 1);
        QCOMPARE(m_app.ui().voice()->current().state, QStringLiteral("idle"));
    }

    // Made once the session is signed in already, it joins at once.
    void madeWhenSignedInJoinsAtOnce() {
        m_app.signIn();
        newJoin(QStringLiteral("so_20418"), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_lines.size(), 1, 15000);
        QVERIFY2(m_lines.first().startsWith("voice-joined-ns "), m_lines.first().constData());
    }

private:
    void newJoin(const QString &orderId, bool pushToTalk) {
        new DiagnosticVoiceJoin(
            m_app.shell(), m_app.ui().voiceFlow(), orderId, pushToTalk,
            [this](const QByteArray &line) { m_lines.append(line); }, &m_app.ui());
    }

    test::MainUiFixture m_app;
    QList<QByteArray> m_lines;
};

QTEST_MAIN(TestDiagnosticVoiceJoin)
#include "tst_diagnosticvoicejoin.moc"
