// The recovery shortcut end to end on a real X server: the keys pressed by
// another client (xdotool) while the overlay is in game mode bring back
// normal mode and the main window, shown, un-minimised and focused. The
// test's CTest entry starts its own Xvfb and runs on the xcb platform.

#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/qt/QtWindowService.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

class TestRecoveryShortcutX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shortcutLeavesGameMode();
};

void TestRecoveryShortcutX11::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through CTest, which starts Xvfb)");
}

void TestRecoveryShortcutX11::shortcutLeavesGameMode() {
    platform::X11GlobalShortcuts shortcuts;
    HostPlatform hostPlatform{nullptr, [] { return true; }, [](int) {}};
    hostPlatform.shortcuts = &shortcuts;
    Host host(ApplicationContext::build(HostConfig::fromBuild()), std::move(hostPlatform));
    host.start([](HostWindow &, HostChannel &) {});
    HostWindow *main = host.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QCOMPARE(host.overlayState().snapshot().shortcut,
             std::optional<QString>(QStringLiteral("Ctrl+Shift+F10")));

    const auto call = [&host](const char *command) {
        return test::awaitTask(host.commands().invoke(labels::main, QString::fromLatin1(command), {}));
    };
    QVERIFY(call("voice_overlay_open").ok);
    QVERIFY(call("voice_overlay_game").ok);
    QTRY_VERIFY(main->isMinimized());
    QVERIFY(host.overlayState().snapshot().game);

    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("key"), QStringLiteral("ctrl+shift+F10")}),
             0);

    QTRY_VERIFY(!host.overlayState().snapshot().game);
    QTRY_VERIFY(main->isVisible() && !main->isMinimized());
    QTRY_VERIFY(main->isActiveWindow());
    QVERIFY(!host.windows().window(labels::voiceControls)->isVisible());
}

QTEST_MAIN(TestRecoveryShortcutX11)
#include "tst_recoveryshortcut_x11.moc"
