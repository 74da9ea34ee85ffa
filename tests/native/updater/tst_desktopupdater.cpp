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
#include "harness/AwaitTask.h"
#include "native/updater/DesktopUpdater.h"
#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSigner.h"
#include "support/FailureOf.h"
#include "support/ScriptedHttpServer.h"

#include <quolm/BuildConfig.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    void refusesAnArchiveSignedForAnotherRelease_data();
    void refusesAnArchiveSignedForAnotherRelease();
    void aVersionWithBuildMetadataInstalls();
    void newerIsJudgedAgainstTheRunningAndTheCurrentVersion_data();
    void newerIsJudgedAgainstTheRunningAndTheCurrentVersion();
    void theDownloadIsNamedOnlyOnceItVerified();
    void leftoversOfACrashedUpdateAreSweptAtStart();
    void theDevelopmentKeyIsRefusedWithAnOriginThatIsNotLoopback_data();
    void theDevelopmentKeyIsRefusedWithAnOriginThatIsNotLoopback();
    void anOversizedRecordIsRefusedWhileItArrives_data();
    void anOversizedRecordIsRefusedWhileItArrives();

private:
    // A release folder with the archive and the signature text given.
    void offer(const QByteArray &archive, const QByteArray &signature,
               const QString &version = QStringLiteral("0.4.4"));
    // Nothing of the release is kept or installed, and current is where it was.
    void verifyNothingInstalled(DesktopUpdater &desktop, quint64 id, const QString &version);
    MinisignSignature sign(const QByteArray &archive, const MinisignSecretKey &key, Algorithm algorithm,
                           const QString &trustedComment = test::ReleaseFixture::releaseComment());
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

void TestDesktopUpdater::offer(const QByteArray &archive, const QByteArray &signature,
                               const QString &version) {
    const QString problem = m_release.offer(m_harness.server(), archive, signature, version);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestDesktopUpdater::verifyNothingInstalled(DesktopUpdater &desktop, quint64 id, const QString &version) {
    QVERIFY2(downloads().isEmpty(), qPrintable(downloads().join(QLatin1Char(' '))));
    QCOMPARE(test::failureCodeOf(desktop.install(id)), QStringLiteral("UPDATE_NOT_DOWNLOADED"));
    QCOMPARE(current(), QFileInfo(m_root + QStringLiteral("/0.4.3")).absoluteFilePath());
    QVERIFY(!QFileInfo::exists(m_root + u'/' + version));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/0.4.4")));
}

MinisignSignature TestDesktopUpdater::sign(const QByteArray &archive, const MinisignSecretKey &key,
                                           Algorithm algorithm, const QString &trustedComment) {
    return m_release.sign(archive, key, algorithm, trustedComment);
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

void TestDesktopUpdater::refusesAnArchiveSignedForAnotherRelease_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("offeredAs");
    QTest::addColumn<QString>("mode");

    const QString file = test::ReleaseFixture::archiveName;
    // The stand-in service offers the signed 0.4.4 archive as 0.4.5.
    QTest::newRow("older signed archive replayed under a newer version")
        << test::ReleaseFixture::releaseComment(QStringLiteral("0.4.4")) << "0.4.4"
        << "relabelled";
    QTest::newRow("signed as a pre-release, offered as the release")
        << test::ReleaseFixture::releaseComment(QStringLiteral("0.4.4-rc.1")) << "0.4.4"
        << "good";
    QTest::newRow("signed as another file")
        << QStringLiteral("timestamp:1797270000 version:0.4.4 file:quolm-raruri-0.4.4-linux-aarch64.tar.gz")
        << "0.4.4"
        << "good";
    QTest::newRow("comment without a version")
        << QStringLiteral("timestamp:1797270000\tfile:") + file << "0.4.4"
        << "good";
    QTest::newRow("comment without a file") << QStringLiteral("timestamp:1797270000 version:0.4.4") << "0.4.4"
                                            << "good";
    QTest::newRow("version named twice")
        << QStringLiteral("version:0.4.4 version:0.4.3 file:") + file << "0.4.4"
        << "good";
}

void TestDesktopUpdater::refusesAnArchiveSignedForAnotherRelease() {
    QFETCH(QString, comment);
    QFETCH(QString, offeredAs);
    QFETCH(QString, mode);
    // Properly signed with the right key: only what the signature vouches
    // for differs from what is offered.
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed, comment).fileText(),
          offeredAs);
    QVERIFY(m_harness.server().updates().setMode(*devserver::UpdateRelease::modeFromName(mode)));
    DesktopUpdater &desktop = updater();
    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QVERIFY(release);
    QCOMPARE(test::failureCodeOf(desktop.download(release->id, {})),
             QStringLiteral("UPDATE_RELEASE_MISMATCH"));
    verifyNothingInstalled(desktop, release->id, release->version);
}

void TestDesktopUpdater::aVersionWithBuildMetadataInstalls() {
    const QString version = QStringLiteral("0.4.4+build.7");
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed,
               test::ReleaseFixture::releaseComment(version))
              .fileText(),
          version);
    DesktopUpdater &desktop = updater();
    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QVERIFY(release);
    QCOMPARE(release->version, version);
    QCOMPARE(test::failureCodeOf(desktop.download(release->id, {})), QString());
    QCOMPARE(test::failureCodeOf(desktop.install(release->id)), QString());
    QCOMPARE(current(), QFileInfo(m_root + u'/' + version).absoluteFilePath());
    QVERIFY(QFileInfo(m_root + u'/' + version + QStringLiteral("/bin/quolm-raruri")).isExecutable());
}

void TestDesktopUpdater::newerIsJudgedAgainstTheRunningAndTheCurrentVersion_data() {
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("offered");
    QTest::newRow("current on the running version") << QString() << true;
    QTest::newRow("current on an older pre-release") << "0.4.4-rc.1" << true;
    QTest::newRow("current on the offered version") << "0.4.4" << false;
    QTest::newRow("current on a newer version") << "0.4.5" << false;
}

void TestDesktopUpdater::newerIsJudgedAgainstTheRunningAndTheCurrentVersion() {
    QFETCH(QString, installed);
    QFETCH(bool, offered);
    // A release installed since 0.4.3 started, not yet restarted into.
    if (!installed.isEmpty()) {
        const QString executable = m_root + u'/' + installed + QStringLiteral("/bin/quolm-raruri");
        QVERIFY(QDir().mkpath(QFileInfo(executable).path()));
        QFile file(executable);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0);
        file.close();
        QVERIFY(QFile::remove(m_root + QStringLiteral("/current")));
        QVERIFY(QFile::link(installed, m_root + QStringLiteral("/current")));
    }
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    DesktopUpdater &desktop = updater();
    QCOMPARE(desktop.location().version, QStringLiteral("0.4.3"));
    const std::optional<UpdateHandle> release = test::awaitTask(desktop.check());
    QCOMPARE(release.has_value(), offered);
}

void TestDesktopUpdater::theDownloadIsNamedOnlyOnceItVerified() {
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    DesktopUpdater &desktop = updater();
    const std::optional<UpdateHandle> first = test::awaitTask(desktop.check());
    const std::optional<UpdateHandle> second = test::awaitTask(desktop.check());
    QVERIFY(first && second);

    // While it arrives (and so before it verified) the file has only a
    // partial name.
    QStringList whileArriving;
    QCOMPARE(test::failureCodeOf(desktop.download(first->id,
                                                  [&](const UpdateDownloadEvent &event) {
                                                      if (event.kind == UpdateDownloadEvent::Kind::Progress)
                                                          whileArriving += downloads();
                                                  })),
             QString());
    QVERIFY(!whileArriving.isEmpty());
    for (const QString &path : std::as_const(whileArriving))
        QVERIFY2(path.endsWith(QLatin1String(".part")), qPrintable(path));

    // Verified, it carries the release's file name under a name of its own:
    // a second download of the same release gets another file, and closing
    // one handle leaves the other's file alone.
    QCOMPARE(test::failureCodeOf(desktop.download(second->id, {})), QString());
    const QStringList verified = downloads();
    QCOMPARE(verified.size(), 2);
    for (const QString &path : verified) {
        QVERIFY2(path.endsWith(u'-' + test::ReleaseFixture::archiveName), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == m_archive);
    }
    QCOMPARE(test::failureCodeOf(desktop.close(first->id)), QString());
    QCOMPARE(downloads().size(), 1);
    QCOMPARE(test::failureCodeOf(desktop.install(second->id)), QString());
    QCOMPARE(current(), QFileInfo(m_root + QStringLiteral("/0.4.4")).absoluteFilePath());
}

void TestDesktopUpdater::leftoversOfACrashedUpdateAreSweptAtStart() {
    const QString downloadFolder = m_dir.filePath(QStringLiteral("downloads-"));
    QVERIFY(QDir().mkpath(downloadFolder));
    const auto write = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("left over") > 0;
    };
    // What a crash in the middle of a download or an install leaves.
    const QString partial =
        downloadFolder + u'/' + test::ReleaseFixture::archiveName + QStringLiteral(".a1B2c3.part");
    const QString staging = m_root + QStringLiteral("/.staging-0.4.4-Xy12Ab");
    QVERIFY(write(partial));
    QVERIFY(write(staging + QStringLiteral("/bin/quolm-raruri")));
    QVERIFY(QFile::link(QStringLiteral("0.4.4"), m_root + QStringLiteral("/.current-k2j4")));
    // What is not the updater's to remove, or not left over.
    const QString elsewhere = m_dir.filePath(QStringLiteral("precious"));
    QVERIFY(write(elsewhere + QStringLiteral("/keep.txt")));
    QVERIFY(QFile::link(elsewhere, m_root + QStringLiteral("/.staging-link")));
    const QString other = downloadFolder + QStringLiteral("/notes.partial.txt");
    QVERIFY(write(other));

    updater();
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(staging));
    QVERIFY(!QFileInfo(m_root + QStringLiteral("/.current-k2j4")).isSymLink());
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
    QCOMPARE(current(), QFileInfo(m_root + QStringLiteral("/0.4.3")).absoluteFilePath());
    QVERIFY(QFileInfo(m_release.runningExecutable()).isExecutable());
}

void TestDesktopUpdater::theDevelopmentKeyIsRefusedWithAnOriginThatIsNotLoopback_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("refused");

    const QString development = QString::fromUtf8(build::developmentUpdatePublicKey);
    const QString other = QString::fromUtf8(MinisignSecretKey::generate().publicKey().configuredForm());
    // The same key bytes under another comment are still the development key.
    const MinisignPublicKey parsed = MinisignPublicKey::parse(development.toUtf8());
    const QString recommented = QString::fromLatin1(
        ("untrusted comment: release key\n" + parsed.fileText().split('\n').value(1) + '\n').toBase64());
    QTest::newRow("development key, loopback origin") << development << "" << false;
    QTest::newRow("development key, production origin") << development << "https://api.example.com" << true;
    QTest::newRow("development key under another comment, production origin")
        << recommented << "https://api.example.com" << true;
    QTest::newRow("development key, no origin") << development << "-" << true;
    QTest::newRow("own key, production origin") << other << "https://api.example.com" << false;
}

void TestDesktopUpdater::theDevelopmentKeyIsRefusedWithAnOriginThatIsNotLoopback() {
    QFETCH(QString, key);
    QFETCH(QString, origin);
    QFETCH(bool, refused);
    offer(m_archive,
          sign(m_archive, test::ReleaseFixture::developmentKey(), Algorithm::Prehashed).fileText());
    DesktopUpdaterSetup setup =
        m_release.updaterSetup(m_harness.baseUrl(), m_dir.filePath(QStringLiteral("dl")));
    setup.publicKey = key;
    if (!origin.isEmpty())
        setup.developmentOrigin = origin == QLatin1String("-") ? QUrl() : QUrl(origin);
    // Said in the log at start, and again at each check.
    if (refused) {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("update key refused")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("update check refused")));
    }
    DesktopUpdater desktop(std::move(setup));
    QString code;
    try {
        test::awaitTask(desktop.check());
    } catch (...) {
        code = currentFailureCode();
    }
    if (refused) {
        QCOMPARE(code, QStringLiteral("UPDATE_KEY_UNTRUSTED"));
        QVERIFY(m_harness.server().updates().configured());
    } else {
        // Trusted: the check goes on to the service (a production origin
        // then admits no plain http to it).
        QVERIFY2(code != QLatin1String("UPDATE_KEY_UNTRUSTED"), qPrintable(code));
    }
}

void TestDesktopUpdater::anOversizedRecordIsRefusedWhileItArrives_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("length announced past the limit") << "announced";
    QTest::newRow("chunked body without end") << "chunked";
    QTest::newRow("body without length and without end") << "close-delimited";
    QTest::newRow("record within the limit") << "small";
}

void TestDesktopUpdater::anOversizedRecordIsRefusedWhileItArrives() {
    QFETCH(QString, kind);
    test::ScriptedHttpServer service;
    QVERIFY(service.listen());
    const QByteArray record =
        QJsonDocument(
            QJsonObject{
                {"version", "0.4.4"},
                {"url", service.baseUrl().toString() + "/a.tar.gz"},
                {"signature", QString::fromUtf8(sign(m_archive, test::ReleaseFixture::developmentKey(),
                                                     Algorithm::Prehashed)
                                                    .fileText())},
            })
            .toJson(QJsonDocument::Compact);
    service.setHandler([&](const test::ScriptedHttpServer::Request &) {
        test::ScriptedHttpServer::Answer answer;
        answer.body = record;
        if (kind == QLatin1String("announced")) {
            answer.declaredLength = 64 * 1024 * 1024;
            answer.silentAfterHead = true;
        } else if (kind != QLatin1String("small")) {
            answer.endless = true;
            answer.body = QByteArray(16 * 1024, ' ');
            answer.framing = kind == QLatin1String("chunked")
                                 ? test::ScriptedHttpServer::Framing::Chunked
                                 : test::ScriptedHttpServer::Framing::CloseDelimited;
        }
        return answer;
    });
    DesktopUpdater desktop(m_release.updaterSetup(service.baseUrl(), m_dir.filePath(QStringLiteral("dl"))));
    QString code;
    try {
        test::awaitTask(desktop.check());
    } catch (...) {
        code = currentFailureCode();
    }
    QCOMPARE(code, kind == QLatin1String("small") ? QString() : QStringLiteral("UPDATE_RECORD_INVALID"));
    // The client stopped reading long before the service would have.
    QVERIFY2(service.endlessBytesSent() < test::ScriptedHttpServer::endlessLimitBytes / 4,
             qPrintable(QString::number(service.endlessBytesSent())));
}

QTEST_MAIN(TestDesktopUpdater)
#include "tst_desktopupdater.moc"
