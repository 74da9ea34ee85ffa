// Starts the real client binary and watches it come up and go away.

#include <QProcess>
#include <QTest>

class TestClientProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comesUpAndExitsCleanly_data();
    void comesUpAndExitsCleanly();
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

QTEST_GUILESS_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
