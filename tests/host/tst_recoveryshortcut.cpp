// The overlay's recovery shortcut as the Host sets it up at start-up, over a
// global-shortcut double (the real keyboard grab has its own test under X).

#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "host/TrayController.h"
#include "native/voice_overlay/OverlayController.h"
#include "platform/qt/QtWindowService.h"
#include "support/FakeGlobalShortcuts.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::host;

namespace {

const char *const unavailableWarning = "Overlay recovery shortcut unavailable; use return button or tray";

std::unique_ptr<Host> startHost(const QString &identifier, platform::GlobalShortcuts *shortcuts) {
    HostConfig config = HostConfig::fromBuild();
    config.identifier = identifier;
    HostPlatform hostPlatform{nullptr, [] { return true; }, [](int) {}};
    hostPlatform.shortcuts = shortcuts;
    auto host = std::make_unique<Host>(ApplicationContext::build(config), std::move(hostPlatform));
    host->start([](HostWindow &, HostChannel &) {});
    return host;
}

CommandResult call(Host &host, const QString &command) {
    return test::awaitTask(host.commands().invoke(labels::main, command, {}));
}

} // namespace

class TestRecoveryShortcut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void setUpRegistersTheEditionsShortcut_data();
    void setUpRegistersTheEditionsShortcut();
    void pressLeavesGameModeAndBringsBackTheMainWindow();
};

void TestRecoveryShortcut::initTestCase() {
    // The Host's diagnostic log is off in a normal run; switched on here so
    // the warning can be checked.
    QLoggingCategory::setFilterRules(QStringLiteral("quolm.host.overlay.warning=true"));
}

void TestRecoveryShortcut::setUpRegistersTheEditionsShortcut_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("serviceExists");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("this client") << "com.ruruzovided.client" << true << ""
                                 << "Control+Shift+F10"
                                 << "Ctrl+Shift+F10";
    QTest::newRow("ops edition") << "com.ruruzovided.ops" << true << ""
                                 << "Control+Shift+F9"
                                 << "Ctrl+Shift+F9";
    QTest::newRow("admin edition") << "com.ruruzovided.admin" << true << ""
                                   << "Control+Shift+F8"
                                   << "Ctrl+Shift+F8";
    QTest::newRow("unknown edition") << "com.example.other" << true << ""
                                     << "Control+Shift+F10"
                                     << "Ctrl+Shift+F10";
    QTest::newRow("keys taken") << "com.ruruzovided.client" << true
                                << "Control+Shift+F10 is already in use by another application"
                                << ""
                                << "";
    QTest::newRow("no shortcut service") << "com.ruruzovided.client" << false << ""
                                         << ""
                                         << "";
}

void TestRecoveryShortcut::setUpRegistersTheEditionsShortcut() {
    QFETCH(QString, identifier);
    QFETCH(bool, serviceExists);
    QFETCH(QString, refusal);
    QFETCH(QString, registered);
    QFETCH(QString, shown);
    test::FakeGlobalShortcuts shortcuts;
    if (!refusal.isEmpty())
        shortcuts.refusal = refusal;
    if (shown.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, unavailableWarning);
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral("recovery shortcut")));

    const std::unique_ptr<Host> host = startHost(identifier, serviceExists ? &shortcuts : nullptr);

    QCOMPARE(shortcuts.registered.values(), registered.isEmpty() ? QStringList{} : QStringList{registered});
    const QJsonValue stored =
        call(*host, QStringLiteral("voice_overlay_get")).value.toObject().value("shortcut");
    QCOMPARE(stored, shown.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(shown));
    // A missing shortcut is not fatal: the rest of start-up happened.
    QVERIFY(host->tray());
    QVERIFY(host->mainWindow()->isVisible());
}

void TestRecoveryShortcut::pressLeavesGameModeAndBringsBackTheMainWindow() {
    test::FakeGlobalShortcuts shortcuts;
    const std::unique_ptr<Host> host = startHost(QStringLiteral("com.ruruzovided.client"), &shortcuts);
    const int recovery = shortcuts.idOf(QStringLiteral("Control+Shift+F10"));
    const int other = shortcuts.registerShortcut(QStringLiteral("F6"));
    QVERIFY(call(*host, QStringLiteral("voice_overlay_open")).ok);
    QVERIFY(call(*host, QStringLiteral("voice_overlay_game")).ok);
    QTRY_VERIFY(host->mainWindow()->isMinimized());
    QWidget *controls = host->windows().window(labels::voiceControls);
    QVERIFY(controls->isVisible());

    // Another registration's keys, and letting go, change nothing.
    Q_EMIT shortcuts.pressed(other);
    Q_EMIT shortcuts.released(recovery);
    QCOMPARE(host->overlayState().snapshot().game, true);
    QVERIFY(controls->isVisible());

    Q_EMIT shortcuts.pressed(recovery);
    QCOMPARE(host->overlayState().snapshot().game, false);
    QVERIFY(!controls->isVisible());
    QTRY_VERIFY(host->mainWindow()->isVisible() && !host->mainWindow()->isMinimized());
}

QTEST_MAIN(TestRecoveryShortcut)
#include "tst_recoveryshortcut.moc"
