#include "ReleaseFixture.h"

#include "DevServer.h"
#include "native/updater/MinisignSigner.h"
#include "native/updater/ReleaseComment.h"

#include <quolm/BuildConfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>

namespace quolm::test {
namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable ||
           file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

const QString ReleaseFixture::archiveName = QStringLiteral("quolm-raruri-0.4.4-linux-x86_64.tar.gz");

QString ReleaseFixture::create(const QString &workFolder) {
    m_work = workFolder;
    QDir(m_work).removeRecursively();
    m_root = m_work + QStringLiteral("/opt");
    if (!QDir().mkpath(m_root + QStringLiteral("/0.4.3/bin")) ||
        !writeFile(runningExecutable(), "#!/bin/sh\nexit 0\n", true) ||
        !QFile::link(QStringLiteral("0.4.3"), m_root + QStringLiteral("/current")))
        return QStringLiteral("cannot lay out the running bundle in ") + m_root;

    const QString bundle = m_work + QStringLiteral("/bundle");
    if (!QDir().mkpath(bundle + QStringLiteral("/bin")) ||
        !QDir().mkpath(bundle + QStringLiteral("/share/doc")))
        return QStringLiteral("cannot lay out the release bundle");
    if (!writeFile(bundle + QStringLiteral("/bin/quolm-raruri"),
                   "#!/bin/sh\necho \"started $*\" > \"$(dirname \"$0\")/../started\"\n", true))
        return QStringLiteral("cannot write the release's client");
    // Bytes that do not compress, for a download of several chunks.
    QByteArray filler(300 * 1024, '\0');
    QRandomGenerator random(7919);
    for (qsizetype i = 0; i < filler.size(); ++i)
        filler[i] = char(random.bounded(256));
    if (!writeFile(bundle + QStringLiteral("/share/doc/filler.bin"), filler))
        return QStringLiteral("cannot write the release's content");

    const QString archivePath = m_work + QLatin1Char('/') + archiveName;
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), archivePath, QStringLiteral("-C"), bundle,
                                      QStringLiteral("bin"), QStringLiteral("share")});
    if (!tar.waitForFinished() || tar.exitCode() != 0)
        return QStringLiteral("tar could not pack the release");
    m_archive = readFile(archivePath);
    return m_archive.isEmpty() ? QStringLiteral("the release archive is empty") : QString();
}

QString ReleaseFixture::current() const {
    return QFileInfo(m_root + QStringLiteral("/current")).symLinkTarget();
}

updater::MinisignSecretKey ReleaseFixture::developmentKey() {
    return updater::MinisignSecretKey::parse(readFile(
        qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/update-signing.key")));
}

QString ReleaseFixture::releaseComment(const QString &version) {
    return updater::ReleaseComment::compose(version, archiveName, 1797270000);
}

updater::MinisignSignature ReleaseFixture::sign(const QByteArray &archive,
                                                const updater::MinisignSecretKey &key,
                                                updater::MinisignSignature::Algorithm algorithm,
                                                const QString &trustedComment) const {
    const QString path = m_work + QStringLiteral("/to-sign.tar.gz");
    writeFile(path, archive);
    return updater::MinisignSigner(key).signFile(path, trustedComment, algorithm);
}

updater::DesktopUpdaterSetup ReleaseFixture::updaterSetup(const QUrl &services,
                                                          const QString &downloads) const {
    updater::DesktopUpdaterSetup setup;
    const QString base = services.toString(QUrl::StripTrailingSlash);
    setup.endpointTemplate =
        base + QStringLiteral("/api/v1/desktop/updates/raruri/{{target}}/{{arch}}/{{current_version}}");
    setup.publicKey = QString::fromUtf8(build::updatePublicKey);
    setup.developmentPublicKey = QString::fromUtf8(build::developmentUpdatePublicKey);
    setup.runningVersion = QStringLiteral("0.4.3");
    setup.developmentOrigin = QUrl(base);
    setup.target = QStringLiteral("linux");
    setup.arch = QStringLiteral("x86_64");
    setup.executablePath = runningExecutable();
    setup.commandLine = {setup.executablePath, QStringLiteral("--update")};
    setup.downloadDirectory = downloads;
    return setup;
}

QString ReleaseFixture::offer(devserver::DevServer &server, const QByteArray &archive,
                              const QByteArray &signature, const QString &version) const {
    const QString folder = m_work + QStringLiteral("/release-") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonObject release{{QStringLiteral("version"), version},
                              {QStringLiteral("platform"), QStringLiteral("linux-x86_64")},
                              {QStringLiteral("archive"), archiveName},
                              {QStringLiteral("notes"), QStringLiteral("Faster captions.")}};
    if (!QDir().mkpath(folder) || !writeFile(folder + QLatin1Char('/') + archiveName, archive) ||
        !writeFile(folder + QLatin1Char('/') + archiveName + QStringLiteral(".minisig"), signature) ||
        !writeFile(folder + QStringLiteral("/release.json"), QJsonDocument(release).toJson()))
        return QStringLiteral("cannot write the release folder");
    QString error;
    server.setUpdateRelease(folder, &error);
    return error;
}

} // namespace quolm::test
