// The real client updates itself from the real stand-in update service: a
// 0.4.3 bundle checks, downloads, verifies and installs the 0.4.4 release,
// restarts into it, and the restarted process is 0.4.4. A badly signed
// release is never installed.

#include "harness/DevServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr quint16 servicesPort = 8787;
constexpr int stepMs = 60000;

} // namespace

class TestUpdateEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void installsTheSignedReleaseAndRestartsIntoIt();
    void refusesABadlySignedRelease_data();
    void refusesABadlySignedRelease();
    void aBuildTreeClientTouchesNothing();

private:
    // A bundle root holding only 0.4.3 (this build's client), `current` on it.
    void makeBundle();
    QString currentTarget() const;
    bool setMode(const QByteArray &mode);
    // Runs the client with --update; its standard output.
    QByteArray runUpdate(const QString &program, int expectedStatus);
    QStringList report() const;
    QStringList downloads() const;

    quolm::test::DevServerProcess m_services;
    QTemporaryDir m_home;
    QString m_root;
    QString m_report;
    QNetworkAccessManager m_network;
};

void TestUpdateEndToEnd::initTestCase() {
    QVERIFY2(QFileInfo::exists(QStringLiteral(QUOLM_UPDATE_RELEASE_DIR "/release.json")),
             "the update release was not built");
    m_network.setProxy(QNetworkProxy::NoProxy);
    const QString problem =
        m_services.start(QStringLiteral(QUOLM_DEVSERVER_BINARY), servicesPort,
                         {QStringLiteral("--update-release"), QStringLiteral(QUOLM_UPDATE_RELEASE_DIR)});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestUpdateEndToEnd::cleanupTestCase() {
    m_services.stop();
}

void TestUpdateEndToEnd::init() {
    QVERIFY(setMode("good"));
    makeBundle();
}

void TestUpdateEndToEnd::makeBundle() {
    const QString root = m_home.filePath(QStringLiteral("opt-%1").arg(QTest::currentTestFunction()) +
                                         QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QDir(root).removeRecursively();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/0.4.3/bin")));
    const QString client = root + QStringLiteral("/0.4.3/bin/quolm-raruri");
    QVERIFY(QFile::copy(QStringLiteral(QUOLM_CLIENT_BINARY), client));
    QVERIFY(QFile::link(QStringLiteral("0.4.3"), root + QStringLiteral("/current")));
    m_root = root;
    m_report = root + QStringLiteral(".report");
    QFile::remove(m_report);
}

QString TestUpdateEndToEnd::currentTarget() const {
    return QFileInfo(m_root + QStringLiteral("/current")).symLinkTarget().section(QLatin1Char('/'), -1);
}

bool TestUpdateEndToEnd::setMode(const QByteArray &mode) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/dev/updates/mode").arg(servicesPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_network.post(request, "{\"mode\":\"" + mode + "\"}");
    QDeadlineTimer deadline(stepMs);
    while (!reply->isFinished() && !deadline.hasExpired())
        QTest::qWait(20);
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

QByteArray TestUpdateEndToEnd::runUpdate(const QString &program, int expectedStatus) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Downloads and settings stay in the test's home.
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    client.setProcessEnvironment(env);
    client.start(program, {QStringLiteral("--update"), QStringLiteral("--update-report"), m_report});
    if (!client.waitForFinished(stepMs)) {
        client.kill();
        qWarning("the client did not finish its update run");
        return {};
    }
    const QByteArray out = client.readAllStandardOutput();
    const QByteArray err = client.readAllStandardError();
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != expectedStatus)
        qWarning("update run ended with %d: %s%s", client.exitCode(), out.constData(), err.constData());
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == expectedStatus ? out
                                                                                              : QByteArray();
}

QStringList TestUpdateEndToEnd::report() const {
    QFile file(m_report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestUpdateEndToEnd::downloads() const {
    // Wherever the client keeps its downloads, they are below its cache.
    QStringList files;
    QDirIterator it(m_home.filePath(QStringLiteral("cache")), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

void TestUpdateEndToEnd::installsTheSignedReleaseAndRestartsIntoIt() {
    const QByteArray out = runUpdate(m_root + QStringLiteral("/current/bin/quolm-raruri"), 0);
    QVERIFY2(out.contains("update: installed 0.4.4; restarting"), out.constData());
    QCOMPARE(currentTarget(), QStringLiteral("0.4.4"));
    QVERIFY(QFileInfo(m_root + QStringLiteral("/0.4.4/bin/quolm-raruri")).isExecutable());
    // The process that installed took its download away when it ended.
    QVERIFY(downloads().isEmpty());
    // The version that ran is kept: it was in use while it installed.
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/0.4.3/bin/quolm-raruri")));

    // The restarted process is the new version: it checks again, with the
    // same arguments, and finds itself the newest.
    QTRY_VERIFY_WITH_TIMEOUT(report().contains(QStringLiteral("update: none, 0.4.4 is the newest")), stepMs);
    QProcess version;
    version.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }());
    version.start(m_root + QStringLiteral("/current/bin/quolm-raruri"), {QStringLiteral("--version")});
    QVERIFY(version.waitForFinished(stepMs));
    QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Quolm Raruri 0.4.4"));
}

void TestUpdateEndToEnd::refusesABadlySignedRelease_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("failure");

    QTest::newRow("another key") << QByteArray("other-key")
                                 << QByteArray("download failed: UPDATE_SIGNATURE");
    QTest::newRow("truncated signature")
        << QByteArray("truncated-signature") << QByteArray("check failed: UPDATE_SIGNATURE_INVALID");
    QTest::newRow("unreachable download")
        << QByteArray("unreachable-url") << QByteArray("download failed: UPDATE_DOWNLOAD_FAILED");
    QTest::newRow("no entry for this platform")
        << QByteArray("no-platform") << QByteArray("check failed: UPDATE_PLATFORM_MISSING");
    // The signed 0.4.4 archive offered as 0.4.5: its signature names 0.4.4.
    QTest::newRow("older signed release under a newer version")
        << QByteArray("relabelled") << QByteArray("download failed: UPDATE_RELEASE_MISMATCH");
}

void TestUpdateEndToEnd::refusesABadlySignedRelease() {
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, failure);
    QVERIFY(setMode(mode));
    const QByteArray out = runUpdate(m_root + QStringLiteral("/current/bin/quolm-raruri"), 1);
    QVERIFY2(out.contains(failure), out.constData());
    QVERIFY2(out.contains("(0.4.3 stays in use)"), out.constData());
    QCOMPARE(currentTarget(), QStringLiteral("0.4.3"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/0.4.4")));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/0.4.5")));
    // Nothing that failed its check is kept.
    QVERIFY2(downloads().isEmpty(), qPrintable(downloads().join(QLatin1Char(' '))));
}

void TestUpdateEndToEnd::aBuildTreeClientTouchesNothing() {
    const QByteArray out = runUpdate(QStringLiteral(QUOLM_CLIENT_BINARY), 1);
    QVERIFY2(out.contains("install failed: UPDATE_INSTALL_UNSUPPORTED"), out.constData());
    QCOMPARE(currentTarget(), QStringLiteral("0.4.3"));
    QVERIFY(downloads().isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"
