// The talk key of the whole client on a real X server: the main window in a
// Host with the real recovery grab and the real key watcher, signed in and
// in the order's simulated room with push-to-talk on. xdotool holds F8; the
// stand-in's room says whether the member talks.

#include "app/MainUi.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/X11KeyWatch.h"
#include "support/FakeCredentialStore.h"
#include "support/MainUiFixture.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString orderRoom = QStringLiteral("order-so_20418");

bool xdotool(const QStringList &arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class PushToTalkKeyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run through CTest, which starts Xvfb)");
        Theme::install(*qApp);
    }

    void theHeldKeyTalksInTheRoom() {
        platform::X11GlobalShortcuts grabs;
        platform::X11KeyWatch keys;
        test::FakeCredentialStore credentials;
        host::HostPlatform platform{nullptr, [] { return true; }, [](int) {}};
        platform.shortcuts = &grabs;
        platform.keyWatch = &keys;
        platform.credentials = &credentials;
        host::Host host(host::ApplicationContext::build(host::HostConfig::fromBuild()), std::move(platform));
        test::MainUiFixture app;
        app.makeAudioKit = [](HttpClient &http, const QUrl &voiceOrigin) {
            return std::unique_ptr<AudioRoomKit>(std::make_unique<SimulatedRoomKit>(http, voiceOrigin));
        };
        QString error;
        bool started = false;
        host.start([&](host::HostWindow &window, HostChannel &channel) {
            app.mountInHost(window, channel, [&window](QWidget *page) { window.setPage(page); });
            started = app.start(&error);
        });
        QVERIFY2(started, qPrintable(error));
        app.signIn();

        VoiceFlow &flow = app.ui().voiceFlow();
        QVERIFY(flow.state().insideHost);
        test::awaitTask(flow.togglePushToTalk());
        QVERIFY2(flow.state().hotkeyRegistered, qPrintable(flow.state().hotkeyError));
        QCOMPARE(flow.state().hotkey, QStringLiteral("F8"));
        QTRY_VERIFY(flow.state().desktopReady);
        test::awaitTask(flow.joinOrderVoice(QStringLiteral("so_20418")));
        QCOMPARE(flow.state().snapshot.state, QStringLiteral("connected"));
        QTRY_COMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("muted"));

        // Held past the keyboard's repeat delay, the key keeps the
        // microphone open; let go, it closes.
        QVERIFY(xdotool({"keydown", "F8"}));
        QTRY_COMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("talking"));
        QTest::qWait(800);
        QCOMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("talking"));
        QVERIFY(xdotool({"keyup", "F8"}));
        QTRY_COMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("muted"));

        // Push-to-talk off: the key is given back and talks no more.
        test::awaitTask(flow.togglePushToTalk());
        QVERIFY(!flow.state().hotkeyRegistered);
        QTRY_COMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("talking"));
        test::awaitTask(flow.toggleMute());
        QTRY_COMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("muted"));
        QVERIFY(xdotool({"keydown", "F8"}));
        QTest::qWait(300);
        QCOMPARE(app.services().voiceClientState(orderRoom), QStringLiteral("muted"));
        QVERIFY(xdotool({"keyup", "F8"}));

        test::awaitTask(flow.leaveVoice());
        app.stop();
    }
};

QTEST_MAIN(PushToTalkKeyTest)
#include "tst_pushtotalkkey.moc"
