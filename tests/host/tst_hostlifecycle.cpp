// The Host's windows, tray and process lifetime, with real windows offscreen.
// Scenarios that end the process run the real Host in a child process (this
// executable started with --scenario NAME), so that the exit status and
// "still running" are observed from outside, as a person would.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "host/TrayController.h"
#include "platform/linux/DBusNotificationService.h"
#include "support/FakeNotificationServer.h"
#include "ui/core/StartPage.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace quolm;
using namespace quolm::host;

namespace {

HostConfig testConfig(const QString &smokeFlagPath) {
    HostConfig config = HostConfig::fromBuild();
    config.notificationSmokeFlagPath = smokeFlagPath;
    return config;
}

void say(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void setBackgroundRun(Host &host, bool enabled) {
    const CommandResult result =
        test::awaitTask(host.commands().invoke(labels::main, QStringLiteral("set_background_run"),
                                               QJsonObject{{QStringLiteral("enabled"), enabled}}));
    Q_ASSERT(result.ok);
}

// One scenario of the child process. It prints what it sees; the parent
// checks those lines and the exit status.
int runScenario(const QString &scenario) {
    platform::DBusNotificationService notifications(QStringLiteral("Quolm Raruri"),
                                                    QStringLiteral("com.ruruzovided.client"));
    const bool trayAvailable = qEnvironmentVariable("QUOLM_TEST_TRAY") == QLatin1String("1");
    Host host(ApplicationContext::build(testConfig(qEnvironmentVariable("QUOLM_TEST_SMOKE_FLAG"))),
              {&notifications, [trayAvailable] { return trayAvailable; },
               [](int status) { QCoreApplication::exit(status); }});
    host.start([](HostWindow &window, HostChannel &) { window.setPage(new ui::StartPage); });
    if (!QTest::qWaitForWindowExposed(host.mainWindow()))
        return 10;
    say("up");

    if (scenario == QLatin1String("close-background-on")) {
        setBackgroundRun(host, true);
        host.mainWindow()->close();
        QTest::qWait(300);
        HostWindow *window = host.mainWindow();
        if (!window)
            return 11;
        say(!window->isVisible() ? "hidden" : window->isMinimized() ? "minimised" : "shown");
        // A left click on the tray icon brings it back.
        Q_EMIT host.tray()->icon().activated(QSystemTrayIcon::Trigger);
        QTest::qWait(50);
        say(!window->isVisible() ? "hidden" : window->isMinimized() ? "minimised" : "shown");
    } else if (scenario == QLatin1String("close-background-off")) {
        QTimer::singleShot(0, host.mainWindow(), &QWidget::close);
        // The close must end the loop with status 0; getting past this
        // point means the process kept running.
        const int status = QCoreApplication::exec();
        std::printf("exited %d\n", status);
        return status;
    } else if (scenario == QLatin1String("quit-background-on")) {
        setBackgroundRun(host, true);
    } else if (scenario == QLatin1String("start-up")) {
        QTest::qWait(300);
    }
    say("quitting");
    QTimer::singleShot(0, host.tray()->action(QStringLiteral("quit")), &QAction::trigger);
    return QCoreApplication::exec();
}

struct ChildRun {
    int exitStatus = -1;
    QProcess::ExitStatus exitKind = QProcess::CrashExit;
    QStringList lines;
};

// A page whose own teardown still changes what it shows, as the main UI's
// does: the session ends first and the flows it wakes render once more,
// which may build a page for the first time.
class PageBuildingOnTeardown final : public QWidget {
public:
    PageBuildingOnTeardown() {
        auto *layout = new QVBoxLayout(this);
        auto *field = new QLineEdit(this);
        layout->addWidget(field);
        field->setFocus();
    }
    ~PageBuildingOnTeardown() override {
        auto *late = new QLineEdit;
        layout()->addWidget(late);
        built = true;
    }
    static inline bool built = false;
};

} // namespace

class TestHostLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startUpShowsMainWindowAndTray();
    void closingTheMainWindow_data();
    void closingTheMainWindow();
    void exitFromTheTrayEndsEvenInBackground();
    void smokeNotificationOnlyWithTheFlagFile_data();
    void smokeNotificationOnlyWithTheFlagFile();
    void notificationClickBringsTheMainWindowBack();
    void contextWithBrokenConfigurationIsRefused();
    void pageTornDownInsideAWholeWindow();

private:
    ChildRun runChild(const QString &scenario, const QProcessEnvironment &extra = {});

    test::FakeNotificationServer m_notifications;
    QTemporaryDir m_dir;
};

void TestHostLifecycle::initTestCase() {
    QVERIFY2(m_notifications.registerOnSessionBus(), "run this test under dbus-run-session");
    QVERIFY(m_dir.isValid());
}

ChildRun TestHostLifecycle::runChild(const QString &scenario, const QProcessEnvironment &extra) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUOLM_TEST_SMOKE_FLAG"), m_dir.filePath(QStringLiteral("absent.flag")));
    env.insert(extra);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scenario"), scenario});
    // Keep this process's loop turning: the child's notifications are
    // answered by the fake service living here.
    for (int waited = 0; child.state() != QProcess::NotRunning && waited < 20000; waited += 20)
        QTest::qWait(20);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    ChildRun run;
    run.exitStatus = child.exitCode();
    run.exitKind = child.exitStatus();
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

void TestHostLifecycle::startUpShowsMainWindowAndTray() {
    Host host(ApplicationContext::build(testConfig(m_dir.filePath(QStringLiteral("absent.flag")))),
              {nullptr, [] { return true; }, [](int) {}});
    host.start([](HostWindow &window, HostChannel &) { window.setPage(new ui::StartPage); });

    HostWindow *window = host.mainWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->label(), QStringLiteral("main"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quolm Raruri"));
    QCOMPARE(window->size(), QSize(1280, 800));
    QCOMPARE(window->minimumSize(), QSize(960, 640));
    auto *status = window->findChild<QLabel *>(QStringLiteral("startStatus"));
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Restoring this device session…"));
    QCOMPARE(window->palette().color(QPalette::Window).lightness() < 40, true);

    TrayController *tray = host.tray();
    QVERIFY(tray);
    QCOMPARE(tray->icon().toolTip(), QStringLiteral("Quolm Raruri"));
    QStringList items;
    for (QAction *action : tray->menu().actions())
        items << action->objectName() + QLatin1Char('=') + action->text();
    QCOMPARE(items,
             (QStringList{"open=Open Quolm Raruri", "voice-overlay=Caption window / 字幕浮窗",
                          "voice-normal=Return to normal mode / 返回正常模式", "quit=Exit Quolm Raruri"}));

    // "Open Quolm Raruri" brings a minimised window back.
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    tray->action(QStringLiteral("open"))->trigger();
    QTRY_VERIFY(window->isVisible() && !window->isMinimized());
}

void TestHostLifecycle::closingTheMainWindow_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("tray");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("background on hides; tray click shows")
        << "close-background-on"
        << "1" << QStringList{"up", "hidden", "shown", "quitting"};
    QTest::newRow("background on without a tray minimises")
        << "close-background-on"
        << "0" << QStringList{"up", "minimised", "shown", "quitting"};
    QTest::newRow("background off ends the process") << "close-background-off"
                                                     << "1" << QStringList{"up", "exited 0"};
}

void TestHostLifecycle::closingTheMainWindow() {
    QFETCH(QString, scenario);
    QFETCH(QString, tray);
    QFETCH(QStringList, lines);

    QProcessEnvironment env;
    env.insert(QStringLiteral("QUOLM_TEST_TRAY"), tray);
    const ChildRun run = runChild(scenario, env);
    QCOMPARE(run.lines, lines);
    QCOMPARE(run.exitKind, QProcess::NormalExit);
    QCOMPARE(run.exitStatus, 0);
}

void TestHostLifecycle::exitFromTheTrayEndsEvenInBackground() {
    const ChildRun run = runChild(QStringLiteral("quit-background-on"));
    QCOMPARE(run.lines, (QStringList{"up", "quitting"}));
    QCOMPARE(run.exitKind, QProcess::NormalExit);
    QCOMPARE(run.exitStatus, 0);
}

void TestHostLifecycle::smokeNotificationOnlyWithTheFlagFile_data() {
    QTest::addColumn<bool>("flagExists");
    QTest::newRow("no flag file") << false;
    QTest::newRow("flag file") << true;
}

void TestHostLifecycle::smokeNotificationOnlyWithTheFlagFile() {
    QFETCH(bool, flagExists);
    const qsizetype before = m_notifications.posted().size();
    const QString flag = m_dir.filePath(QStringLiteral("notification-smoke.flag"));
    QFile::remove(flag);
    if (flagExists) {
        QFile file(flag);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("QUOLM_TEST_SMOKE_FLAG"), flag);
    const ChildRun run = runChild(QStringLiteral("start-up"), env);
    QCOMPARE(run.exitStatus, 0);

    const QList<test::FakeNotificationServer::Posted> posted = m_notifications.posted().mid(before);
    if (!flagExists) {
        QVERIFY(posted.isEmpty());
        return;
    }
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted[0].summary, QStringLiteral("Quolm Raruri notification smoke test"));
    QCOMPARE(posted[0].body, QStringLiteral("Windows notification registration check"));
    QCOMPARE(posted[0].appName, QStringLiteral("Quolm Raruri"));
    QCOMPARE(posted[0].hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("com.ruruzovided.client"));
}

void TestHostLifecycle::notificationClickBringsTheMainWindowBack() {
    // The whole way of an activity notification through a real Host: posted
    // by the main window, clicked on the desktop, answered by the main
    // window's UI layer bringing its window back from the tray.
    platform::DBusNotificationService notifications(QStringLiteral("Quolm Raruri"),
                                                    QStringLiteral("com.ruruzovided.client"));
    Host host(ApplicationContext::build(testConfig(m_dir.filePath(QStringLiteral("absent.flag")))),
              {&notifications, [] { return true; }, [](int) {}});
    host.openMainWindow([](HostWindow &window, HostChannel &) { window.setPage(new ui::StartPage); });
    HostWindow *window = host.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->hide();
    window->setWindowState(Qt::WindowMinimized);
    // While the window sits in the tray another one has the focus (the
    // offscreen platform keeps a hidden window active otherwise).
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QSignalSpy events(&host.commands(), &HostChannel::eventEmitted);
    const auto call = [&host](const QString &caller, const QString &command, const QJsonObject &args = {}) {
        return test::awaitTask(host.commands().invoke(caller, command, args));
    };

    const QJsonObject extra{{QStringLiteral("kind"), QStringLiteral("order-update")},
                            {QStringLiteral("serviceOrderId"), QStringLiteral("o-17")}};
    const QJsonObject args{{QStringLiteral("title"), QStringLiteral("Order updated")},
                           {QStringLiteral("body"), QStringLiteral("x")},
                           {QStringLiteral("extra"), extra}};
    QCOMPARE(call(labels::voiceCaptions, QStringLiteral("plugin:notification|notify"), args).error,
             QStringLiteral("MAIN_WINDOW_REQUIRED"));
    const CommandResult posted = call(labels::main, QStringLiteral("plugin:notification|notify"), args);
    QVERIFY2(posted.ok, qPrintable(posted.error));
    m_notifications.invokeAction(m_notifications.posted().last().id, QStringLiteral("default"));
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.takeFirst(), (QList<QVariant>{labels::main, QStringLiteral("plugin:notification|action"),
                                                  QJsonValue(extra)}));

    const QStringList steps{QStringLiteral("plugin:window|show"), QStringLiteral("plugin:window|unminimize"),
                            QStringLiteral("plugin:window|set_focus")};
    for (const QString &step : steps)
        QCOMPARE(call(labels::voiceControls, step).error, QStringLiteral("MAIN_WINDOW_REQUIRED"));
    QVERIFY(!window->isVisible());
    for (const QString &step : steps) {
        const CommandResult result = call(labels::main, step);
        QVERIFY2(result.ok, qPrintable(step + QLatin1String(": ") + result.error));
    }
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QTRY_VERIFY(window->isActiveWindow());
}

void TestHostLifecycle::contextWithBrokenConfigurationIsRefused() {
    HostConfig config = testConfig({});
    config.coreApiOrigin = QUrl(QStringLiteral("ftp://127.0.0.1"));
    QVERIFY_THROWS_EXCEPTION(Failure, ApplicationContext::build(config));
    config = testConfig({});
    config.updateEndpointTemplate = QStringLiteral("https://elsewhere.example/api/v1/desktop/updates");
    QVERIFY_THROWS_EXCEPTION(Failure, ApplicationContext::build(config));
    QVERIFY(ApplicationContext::build(testConfig({})).config().validationError().isEmpty());
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--scenario"));
    if (at >= 0 && at + 1 < args.size()) {
        app.setQuitOnLastWindowClosed(false);
        return runScenario(args.at(at + 1));
    }
    TestHostLifecycle test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

// The window ends its page while it is still whole: a page that builds a
// widget during its own teardown finds an intact window around it.
void TestHostLifecycle::pageTornDownInsideAWholeWindow() {
    auto *window = new HostWindow(HostWindow::mainWindowSpec(QStringLiteral("Quolm Raruri")));
    window->setPage(new PageBuildingOnTeardown);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    PageBuildingOnTeardown::built = false;
    delete window;
    QVERIFY(PageBuildingOnTeardown::built);
}

#include "tst_hostlifecycle.moc"
