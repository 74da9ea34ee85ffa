// The push-to-talk key end to end on a real X server: the Host with the
// real recovery grab and the real key watcher, the main window's bridge on
// its channel and the voice flow's hotkey on that bridge. xdotool plays the
// person holding the talk key. The test's CTest entry starts its own Xvfb.

#include "common/WindowLabels.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/X11KeyWatch.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/voice/PushToTalkHotkey.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

class TestPushToTalkHotkeyX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void heldKeyTalksOnceUntilLetGo();
};

void TestPushToTalkHotkeyX11::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through CTest, which starts Xvfb)");
}

void TestPushToTalkHotkeyX11::heldKeyTalksOnceUntilLetGo() {
    platform::X11GlobalShortcuts grabs;
    platform::X11KeyWatch keys;
    HostPlatform hostPlatform{nullptr, [] { return true; }, [](int) {}};
    hostPlatform.shortcuts = &grabs;
    hostPlatform.keyWatch = &keys;
    Host host(ApplicationContext::build(HostConfig::fromBuild()), std::move(hostPlatform));
    host.start([](HostWindow &, HostChannel &) {});
    // The recovery grab is in place beside the watched key.
    QCOMPARE(host.overlayState().snapshot().shortcut,
             std::optional<QString>(QStringLiteral("Ctrl+Shift+F10")));

    QTemporaryDir directory;
    ui::Preferences preferences(directory.filePath(QStringLiteral("preferences.ini")));
    preferences.setValue(ui::PushToTalkHotkey::preferenceKey, QStringLiteral("F9"));
    ui::HostBridge bridge(&host.commands(), labels::main);
    ui::PushToTalkHotkey hotkey(bridge, preferences);
    QSignalSpy pressed(&hotkey, &ui::PushToTalkHotkey::pressed);
    QSignalSpy released(&hotkey, &ui::PushToTalkHotkey::released);
    hotkey.setWanted(true);
    QVERIFY2(hotkey.registered(), qPrintable(hotkey.error()));

    const auto xdotool = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    // Another key first: only the talk key talks.
    QVERIFY(xdotool({"key", "F8", "keydown", "F9"}));
    QTRY_COMPARE(pressed.count(), 1);
    // Past the keyboard's auto-repeat delay: still the one press.
    QTest::qWait(1000);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 0);
    QVERIFY(xdotool({"keyup", "F9"}));
    QTRY_COMPARE(released.count(), 1);
    QCOMPARE(pressed.count(), 1);

    // Off: the key is given back and talks no more. A marker key of the
    // window's own, typed after it, is there once the talk key would be.
    hotkey.setWanted(false);
    QSignalSpy window(&bridge, &ui::HostBridge::globalShortcut);
    const int marker = bridge.registerGlobalShortcut(QStringLiteral("F11"));
    QVERIFY(xdotool({"key", "F9", "key", "F11"}));
    QTRY_COMPARE(window.count(), 2);
    QCOMPARE(window.at(1).at(0).toInt(), marker);
    QCOMPARE(window.at(1).at(1).toString(), QStringLiteral("Released"));
    QCOMPARE(pressed.count(), 1);
}

QTEST_MAIN(TestPushToTalkHotkeyX11)
#include "tst_pushtotalkhotkey_x11.moc"
