#include "harness/AwaitTask.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"

#include <QCoreApplication>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

class TestShellCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionAnswersTheRunningVersion_data();
    void versionAnswersTheRunningVersion();
};

void TestShellCommands::versionAnswersTheRunningVersion_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("error");

    QTest::newRow("main window") << "main"
                                 << "1.4.2" << QString();
    QTest::newRow("pre-release") << "main"
                                 << "2.0.0-beta.1" << QString();
    // Shell services belong to the main window alone.
    QTest::newRow("overlay window") << "voice-captions"
                                    << "1.4.2"
                                    << "MAIN_WINDOW_REQUIRED";
}

void TestShellCommands::versionAnswersTheRunningVersion() {
    QFETCH(QString, caller);
    QFETCH(QString, version);
    QFETCH(QString, error);

    CommandBus bus;
    BackgroundState background;
    registerShellCommands(bus, background);
    QCoreApplication::setApplicationVersion(version);

    const CommandResult result =
        test::awaitTask(bus.invoke(caller, QStringLiteral("plugin:app|version"), {}));
    if (!error.isEmpty()) {
        QVERIFY(!result.ok);
        QCOMPARE(result.error, error);
        return;
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.value, QJsonValue(version));
}

QTEST_GUILESS_MAIN(TestShellCommands)
#include "tst_shellcommands.moc"
