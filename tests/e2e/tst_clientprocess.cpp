// Starts the real client binary and watches it come up and go away.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

// Whether this machine writes a plain core file into the crashing process's
// working directory; a pipe to a crash collector or a fixed folder cannot be
// watched from here.
bool coreFilesInWorkingDirectory() {
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!pattern.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = pattern.readAll().trimmed();
    rlimit limit{};
    return !text.isEmpty() && !text.startsWith('|') && !text.contains('/') &&
           getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_max != 0;
}

// The client is past the start of main() once QApplication has loaded its
// platform plugin; a client whose memory map cannot be read at all has
// already closed itself to other processes, which also happens there.
bool pastStartUp(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("qoffscreen");
}

} // namespace

class TestClientProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comesUpAndExitsCleanly_data();
    void comesUpAndExitsCleanly();
    void crashLeavesNoCoreDump_data();
    void crashLeavesNoCoreDump();
};

void TestClientProcess::comesUpAndExitsCleanly_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("inside the host") << QStringList{"--exit-after-first-paint"};
    QTest::newRow("without the host") << QStringList{"--no-host", "--exit-after-first-paint"};
}

void TestClientProcess::comesUpAndExitsCleanly() {
    QFETCH(QStringList, arguments);
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(QUOLM_CLIENT_BINARY), arguments);
    QVERIFY2(client.waitForFinished(60000), "the client did not finish");

    const QByteArray out = client.readAllStandardOutput();
    const QByteArray err = client.readAllStandardError();
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QVERIFY2(client.exitCode() == 0, err.constData());
    // The main window was painted: the client really came up.
    QVERIFY2(out.startsWith("first-paint-ns "), out.constData());
    QVERIFY2(!err.contains("ERROR: AddressSanitizer") && !err.contains("runtime error:"), err.constData());
}

void TestClientProcess::crashLeavesNoCoreDump_data() {
    QTest::addColumn<QString>("developmentSwitch"); // empty: unset
    QTest::addColumn<bool>("core");
    QTest::newRow("release run") << QString() << false;
    QTest::newRow("switch set to 0") << QStringLiteral("0") << false;
    QTest::newRow("development switch") << QStringLiteral("1") << true;
}

void TestClientProcess::crashLeavesNoCoreDump() {
    QFETCH(QString, developmentSwitch);
    QFETCH(bool, core);
    if (!coreFilesInWorkingDirectory())
        QSKIP("this machine sends core dumps elsewhere or allows none");
#ifdef QUOLM_SANITIZED
    if (core)
        QSKIP("AddressSanitizer turns core dumps off itself");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess client;
    client.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QUOLM_ALLOW_CORE_DUMPS"));
    if (!developmentSwitch.isEmpty())
        env.insert(QStringLiteral("QUOLM_ALLOW_CORE_DUMPS"), developmentSwitch);
    client.setProcessEnvironment(env);
    // As large a core as the machine lets this user write.
    client.setChildProcessModifier([] {
        rlimit limit{};
        getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
    });
    client.start(QStringLiteral(QUOLM_CLIENT_BINARY), {QStringLiteral("--no-host")});
    QVERIFY(client.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(pastStartUp(client.processId()), 30000);

    QCOMPARE(::kill(pid_t(client.processId()), SIGABRT), 0);
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitStatus(), QProcess::CrashExit);
    const QStringList cores = QDir(dir.path()).entryList({QStringLiteral("core*")}, QDir::Files);
    QCOMPARE(!cores.isEmpty(), core);
}

QTEST_GUILESS_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
