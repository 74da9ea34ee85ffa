// The desktop updater against the stand-in update service hosted in the
// test: a release folder made here (a small bundle archive signed with the
// development key, or spoilt in one of the ways a release can be wrong), a
// temporary bundle root the "running" client lives in, and the whole path
// from the check to the restart.

#include "DevServer.h"
#include "DevServerHarness.h"
#include "ReleaseFixture.h"
#include "UpdateRelease.h"
#include "common/Failure.h"
#include "native/updater/DesktopUpdater.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSigner.h"
#include "support/AwaitTask.h"
#include "support/FailureOf.h"

#include <quolm/BuildConfig.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::updater;
using Algorithm = MinisignSignature::Algorithm;

namespace {

QByteArray flipped(QByteArray bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

class TestDesktopUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_harness.reset(); }

    void installsAVerifiedReleaseAndRestartsIntoIt();
    void refusesWhatDoesNotVerify_data();
    void refusesWhatDoesNotVerify();
    void refusesUnusableOffers_data();
    void refusesUnusableOffers();
    void aClientOutsideABundleTouchesNothing();

private:
    // A release folder with the archive and the signature text given.
    void offer(const QByteArray &archive, const QByteArray &signature);
    MinisignSignature sign(const QByteArray &archive, const MinisignSecretKey &key, Algorithm algorithm);
    DesktopUpdater &updater(const QString &executable = {});
    QStringList downloads() const;
    // What the restarted release wrote when it started.
    QByteArray startedWith() const {
        QFile started(m_release.startedMarker());
        return started.open(QIODevice::ReadOnly) ? started.readAll().trimmed() : QByteArray();
    }
    QString current() const { return QFileInfo(m_root + QStringLiteral("/current")).symLinkTarget(); }

    test::DevServerHarness m_harness;
    QTemporaryDir m_dir;
    test::ReleaseFixture m_release;
    QString m_root;
    QByteArray m_archive;
    int m_quits = 0;
    std::unique_ptr<DesktopUpdater> m_updater;
};

void TestDesktopUpdater::init() {
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QString error;
    QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
    m_updater.reset();
    m_quits = 0;
    const QString problem =
        m_release.create(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                        QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_root = m_release.root();
    m_archive = m_release.archive();
}

void TestDesktopUpdater::offer(const QByteArray &archive, const QByteArray &signature) {
    const QString problem = m_release.offer(m_harness.server(), archive, signature);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

MinisignSignature TestDesktopUpdater::sign(const QByteArray &archive, const MinisignSecretKey &key,
                                           Algorithm algorithm) {
    return m_release.sign(archive, key, algorithm);
}

DesktopUpdater &TestDesktopUpdater::updater(const QString &executable) {
    DesktopUpdaterSetup setup = m_release.updaterSetup(
        m_harness.baseUrl(),
        m_dir.filePath(QStringLiteral("downloads-") + QString::fromLatin1(QTest::currentDataTag())));
    if (!executable.isEmpty()) {
        setup.executablePath = executable;
        setup.commandLine = {executable, QStringLiteral("--update")};
    }
    setup.quit = [this] { ++m_quits; };
    m_updater = std::make_unique<DesktopUpdater>(std::move(setup));
    return *m_updater;
}

QStringList TestDesktopUpdater::downloads() const {
    QStringList files;
    QDirIterator it(m_dir.path(), {QStringLiteral("*.tar.gz*")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/downloads-")))
            files.append(path);
    }
    return files;
}

void TestDesktopUpdater::installsAVerifiedReleaseAndRestartsIntoIt() {
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    DesktopUpdater &desktop = updater();

    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QVERIFY(release);
    QCOMPARE(release->version, QStringLiteral("0.4.4"));
    QCOMPARE(release->currentVersion, QStringLiteral("0.4.3"));
    QCOMPARE(release->body, QStringLiteral("Faster captions."));

    std::optional<quint64> announced;
    quint64 received = 0;
    int chunks = 0;
    QCOMPARE(test::failureCodeOf(desktop.download(release->id,
                                                  [&](const UpdateDownloadEvent &event) {
                                                      if (event.kind == UpdateDownloadEvent::Kind::Started) {
                                                          announced = event.contentLength;
                                                      } else {
                                                          received += event.chunkLength;
                                                          ++chunks;
                                                      }
                                                  })),
             QString());
    QCOMPARE(announced, std::optional<quint64>(quint64(m_archive.size())));
    QCOMPARE(received, quint64(m_archive.size()));
    QVERIFY(chunks > 1);

    QCOMPARE(test::failureCodeOf(desktop.install(release->id)), QString());
    QCOMPARE(QFileInfo(m_root + QStringLiteral("/current")).symLinkTarget(),
             QFileInfo(m_root + QStringLiteral("/0.4.4")).absoluteFilePath());
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/0.4.3/bin/quolm-raruri")));

    // The restart starts what current leads to, with the same arguments.
    QCOMPARE(test::failureCodeOf(desktop.restart()), QString());
    QCOMPARE(m_quits, 1);
    QTRY_COMPARE(startedWith(), QByteArray("started --update"));
}

void TestDesktopUpdater::refusesWhatDoesNotVerify_data() {
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QString>("code");

    init();
    const MinisignSecretKey key = test::ReleaseFixture::developmentKey();
    const MinisignSignature good = sign(m_archive, key, Algorithm::Prehashed);
    const MinisignSignature other = sign(m_archive, MinisignSecretKey::generate(), Algorithm::Prehashed);
    const MinisignSignature wrongId =
        MinisignSignature::fromParts(good.algorithm(), flipped(good.keyId(), 0), good.signature(),
                                     good.untrustedComment(), good.trustedComment(), good.globalSignature());
    const MinisignSignature alteredSignature =
        MinisignSignature::fromParts(good.algorithm(), good.keyId(), flipped(good.signature(), 10),
                                     good.untrustedComment(), good.trustedComment(), good.globalSignature());
    const MinisignSignature otherComment = MinisignSignature::fromParts(
        good.algorithm(), good.keyId(), good.signature(), good.untrustedComment(),
        QByteArray("timestamp:1797270000\tfile:something-else.tar.gz"), good.globalSignature());
    const MinisignSignature legacy = sign(m_archive, key, Algorithm::Plain);

    QTest::newRow("another key") << m_archive << other.fileText() << "UPDATE_SIGNATURE_KEY_MISMATCH";
    QTest::newRow("wrong key id") << m_archive << wrongId.fileText() << "UPDATE_SIGNATURE_KEY_MISMATCH";
    QTest::newRow("altered signature")
        << m_archive << alteredSignature.fileText() << "UPDATE_SIGNATURE_MISMATCH";
    QTest::newRow("altered artifact byte")
        << flipped(m_archive, m_archive.size() / 2) << good.fileText() << "UPDATE_SIGNATURE_MISMATCH";
    QTest::newRow("trusted comment changed")
        << m_archive << otherComment.fileText() << "UPDATE_TRUSTED_COMMENT_MISMATCH";
    QTest::newRow("legacy form, altered artifact")
        << flipped(m_archive, 100) << legacy.fileText() << "UPDATE_SIGNATURE_MISMATCH";
}

void TestDesktopUpdater::refusesWhatDoesNotVerify() {
    QFETCH(QByteArray, archive);
    QFETCH(QByteArray, signature);
    QFETCH(QString, code);
    offer(archive, signature);
    DesktopUpdater &desktop = updater();
    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QVERIFY(release);
    QCOMPARE(test::failureCodeOf(desktop.download(release->id, {})), code);
    // What failed its check is gone, and nothing can be installed.
    QVERIFY2(downloads().isEmpty(), qPrintable(downloads().join(QLatin1Char(' '))));
    QCOMPARE(test::failureCodeOf(desktop.install(release->id)), QStringLiteral("UPDATE_NOT_DOWNLOADED"));
    QCOMPARE(current(), QFileInfo(m_root + QStringLiteral("/0.4.3")).absoluteFilePath());
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/0.4.4")));
}

void TestDesktopUpdater::refusesUnusableOffers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("code");

    QTest::newRow("truncated signature") << "truncated-signature"
                                         << ""
                                         << "UPDATE_SIGNATURE_INVALID";
    QTest::newRow("no entry for this platform") << "no-platform"
                                                << ""
                                                << "UPDATE_PLATFORM_MISSING";
    QTest::newRow("no release") << "none"
                                << ""
                                << "";
    QTest::newRow("http elsewhere") << "good"
                                    << "http://updates.example.com/api/v1/desktop/updates/raruri/"
                                       "{{target}}/{{arch}}/{{current_version}}"
                                    << "UPDATE_HTTPS_REQUIRED";
}

void TestDesktopUpdater::refusesUnusableOffers() {
    QFETCH(QString, mode);
    QFETCH(QString, endpoint);
    QFETCH(QString, code);
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    const auto parsed = devserver::UpdateRelease::modeFromName(mode);
    QVERIFY(parsed);
    QVERIFY(m_harness.server().updates().setMode(*parsed));
    DesktopUpdater &desktop = updater();
    if (!endpoint.isEmpty()) {
        DesktopUpdaterSetup setup;
        setup.endpointTemplate = endpoint;
        setup.publicKey = QString::fromUtf8(build::updatePublicKey);
        setup.runningVersion = QStringLiteral("0.4.3");
        m_updater = std::make_unique<DesktopUpdater>(std::move(setup));
    }
    try {
        const std::optional<UpdateHandle> release = test::awaitTask(m_updater->check());
        QVERIFY2(code.isEmpty(), "an unusable offer was taken");
        QVERIFY(!release);
    } catch (...) {
        QCOMPARE(currentFailureCode(), code);
    }
    Q_UNUSED(desktop);
}

void TestDesktopUpdater::aClientOutsideABundleTouchesNothing() {
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    // A build tree: the executable sits in no version folder.
    const QString tree = m_dir.filePath(QStringLiteral("build/src/app"));
    QVERIFY(QDir().mkpath(tree));
    QFile fake(tree + QStringLiteral("/quolm-raruri"));
    QVERIFY(fake.open(QIODevice::WriteOnly) && fake.write("#!/bin/sh\n") > 0);
    fake.close();
    DesktopUpdater &desktop = updater(tree + QStringLiteral("/quolm-raruri"));
    QVERIFY(!desktop.location().isBundle());
    QVERIFY(!desktop.location().reason.isEmpty());
    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QVERIFY(release);
    QCOMPARE(test::failureCodeOf(desktop.download(release->id, {})), QString());
    const QStringList before = QDir(m_dir.filePath(QStringLiteral("build"))).entryList();
    QCOMPARE(test::failureCodeOf(desktop.install(release->id)), QStringLiteral("UPDATE_INSTALL_UNSUPPORTED"));
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("build"))).entryList(), before);
    QCOMPARE(current(), QFileInfo(m_root + QStringLiteral("/0.4.3")).absoluteFilePath());
    // Closing forgets the release and its download.
    QCOMPARE(test::failureCodeOf(desktop.close(release->id)), QString());
    QVERIFY(downloads().isEmpty());
}

QTEST_MAIN(TestDesktopUpdater)
#include "tst_desktopupdater.moc"
