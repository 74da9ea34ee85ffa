// The main window's own window services on the real Qt window service, with
// real top-level windows offscreen.

#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/WindowCommands.h"
#include "platform/qt/QtWindowService.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace quolm;
using namespace quolm::host;

namespace {

const QString show = QStringLiteral("plugin:window|show");
const QString unminimize = QStringLiteral("plugin:window|unminimize");
const QString setFocus = QStringLiteral("plugin:window|set_focus");

// How the main window is left before the call.
enum class Start { Hidden, Minimised, MaximisedAndMinimised, BehindAnother, HiddenAndMinimised };

// The main window and an overlay window known to a real window service; the
// overlay stands for every window a step must leave alone.
struct Fixture {
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> overlay = std::make_unique<QWidget>();
    platform::QtWindowService windows{[](const platform::WindowAttributes &) { return nullptr; }};
    CommandBus bus;

    explicit Fixture(bool adoptMain = true) {
        main->setWindowTitle(labels::main);
        main->resize(400, 300);
        overlay->setWindowTitle(labels::voiceCaptions);
        overlay->resize(200, 100);
        if (adoptMain)
            windows.adopt(labels::main, *main);
        windows.adopt(labels::voiceCaptions, *overlay);
        registerWindowCommands(bus, windows);
    }

    // The arguments name another window: the step must still act on the caller's.
    CommandResult call(const QString &caller, const QString &command) {
        return test::awaitTask(
            bus.invoke(caller, command, QJsonObject{{QStringLiteral("label"), labels::voiceCaptions}}));
    }
};

} // namespace

Q_DECLARE_METATYPE(Start)

class TestWindowCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsActOnTheMainWindow_data();
    void stepsActOnTheMainWindow();
    void otherCallersAreRefused_data();
    void otherCallersAreRefused();
    void windowServiceFailurePassesThrough_data();
    void windowServiceFailurePassesThrough();
};

void TestWindowCommands::stepsActOnTheMainWindow_data() {
    QTest::addColumn<Start>("start");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("active");

    QTest::newRow("show a hidden window")
        << Start::Hidden << QStringList{show} << true << false << false << false;
    QTest::newRow("unminimize a minimised window")
        << Start::Minimised << QStringList{unminimize} << true << false << false << false;
    QTest::newRow("unminimize keeps it maximised")
        << Start::MaximisedAndMinimised << QStringList{unminimize} << true << false << true << false;
    QTest::newRow("set_focus activates it")
        << Start::BehindAnother << QStringList{setFocus} << true << false << false << true;
    // What a notification click does with a window left in the tray.
    QTest::newRow("the three in order bring it back")
        << Start::HiddenAndMinimised << QStringList{show, unminimize, setFocus} << true << false << false
        << true;
}

void TestWindowCommands::stepsActOnTheMainWindow() {
    QFETCH(Start, start);
    QFETCH(QStringList, commands);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);
    QFETCH(bool, maximised);
    QFETCH(bool, active);

    Fixture fixture;
    QWidget &main = *fixture.main;
    switch (start) {
    case Start::Hidden:
        break;
    case Start::HiddenAndMinimised:
        main.setWindowState(Qt::WindowMinimized);
        break;
    case Start::Minimised:
        main.show();
        main.setWindowState(Qt::WindowMinimized);
        break;
    case Start::MaximisedAndMinimised:
        main.show();
        main.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        break;
    case Start::BehindAnother:
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        break;
    }
    // The overlay is shown and active last, so that the main window starts
    // behind it and any step on the wrong window shows.
    fixture.overlay->show();
    fixture.overlay->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.overlay.get()));
    QVERIFY(!main.isActiveWindow());
    const Qt::WindowStates overlayState = fixture.overlay->windowState();

    for (const QString &command : std::as_const(commands)) {
        const CommandResult result = fixture.call(labels::main, command);
        QVERIFY2(result.ok, qPrintable(command + QLatin1String(": ") + result.error));
        QCOMPARE(result.value, QJsonValue(QJsonValue::Null));
    }

    QCOMPARE(main.isVisible(), visible);
    QCOMPARE(main.isMinimized(), minimised);
    QCOMPARE(main.isMaximized(), maximised);
    if (active)
        QTRY_VERIFY(main.isActiveWindow());
    else
        QVERIFY(!main.isActiveWindow());
    QVERIFY(fixture.overlay->isVisible());
    QCOMPARE(fixture.overlay->windowState(), overlayState);
}

void TestWindowCommands::otherCallersAreRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caller");

    for (const QString &command : {show, unminimize, setFocus}) {
        for (const QString &caller : {labels::voiceCaptions, labels::voiceControls, QString()}) {
            const QString row =
                command + QLatin1String(" from ") + (caller.isEmpty() ? QStringLiteral("no label") : caller);
            QTest::newRow(qPrintable(row)) << command << caller;
        }
    }
}

void TestWindowCommands::otherCallersAreRefused() {
    QFETCH(QString, command);
    QFETCH(QString, caller);

    Fixture fixture;
    // Both windows hidden and minimised: any step that ran would change one.
    fixture.main->setWindowState(Qt::WindowMinimized);
    fixture.overlay->setWindowState(Qt::WindowMinimized);

    const CommandResult result = fixture.call(caller, command);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("MAIN_WINDOW_REQUIRED"));
    for (QWidget *window : {fixture.main.get(), fixture.overlay.get()}) {
        QVERIFY(!window->isVisible());
        QVERIFY(window->isMinimized());
    }
}

void TestWindowCommands::windowServiceFailurePassesThrough_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("show") << show;
    QTest::newRow("unminimize") << unminimize;
    QTest::newRow("set_focus") << setFocus;
}

void TestWindowCommands::windowServiceFailurePassesThrough() {
    QFETCH(QString, command);

    // A main window that is gone (or never was): the service's own text.
    Fixture fixture(/*adoptMain*/ false);
    const CommandResult result = fixture.call(labels::main, command);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("window not found: main"));
    QVERIFY(!fixture.overlay->isVisible());
}

QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
