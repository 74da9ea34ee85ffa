#include "native/updater/DesktopUpdater.h"

#include "common/Failure.h"
#include "native/updater/BundleInstaller.h"
#include "native/updater/BundleLayout.h"
#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSignature.h"
#include "native/updater/ProcessRestarter.h"
#include "native/updater/ReleaseComment.h"
#include "native/updater/ReleaseRecordReader.h"
#include "native/updater/SemanticVersion.h"
#include "native/updater/SignatureVerifier.h"
#include "native/updater/UpdateDownloader.h"
#include "native/updater/UpdateEndpoint.h"
#include "native/updater/UpdateKeyPolicy.h"
#ifdef Q_OS_WIN
#include "native/updater/windows/PassiveInstaller.h"
#endif

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcUpdater, "quolm.updater")

namespace quolm::updater {
namespace {

constexpr int checkTimeoutMs = 30000;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Gives a verified download its final name: the URL's file name behind a
// token of its own, so two downloads of one release (two handles, or two
// processes) never share or replace each other's file. Answers the new path;
// on failure the download is removed.
QString nameVerified(const QString &downloaded, const QString &directory, const QString &fileName) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString token = QString::number(QRandomGenerator::system()->generate64(), 36);
        const QString target = QDir(directory).absoluteFilePath(token + u'-' + fileName);
        // QFile::rename never replaces an existing file.
        if (!QFileInfo::exists(target) && QFile::rename(downloaded, target))
            return target;
    }
    QFile::remove(downloaded);
    throw Failure(QStringLiteral("UPDATE_DOWNLOAD_FAILED"));
}

} // namespace

DesktopUpdater::DesktopUpdater(DesktopUpdaterSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_network(std::make_unique<QNetworkAccessManager>()) {
    if (m_setup.target.isEmpty())
        m_setup.target = UpdateEndpoint::currentTarget();
    if (m_setup.arch.isEmpty())
        m_setup.arch = UpdateEndpoint::currentArch();
    m_keyRefusal =
        UpdateKeyPolicy::refusal(m_setup.publicKey, m_setup.developmentPublicKey, m_setup.developmentOrigin);
    if (!m_keyRefusal.isEmpty())
        qCCritical(lcUpdater).noquote() << "update key refused:" << m_keyRefusal
                                        << "- every update check fails until the build carries its own key";
    sweepLeftovers();
}

DesktopUpdater::~DesktopUpdater() {
    for (UpdateDownloader *downloader : std::as_const(m_downloads))
        downloader->cancel();
    for (const auto &release : std::as_const(m_releases)) {
        if (!release->verifiedFile.isEmpty())
            QFile::remove(release->verifiedFile);
    }
}

BundleLocation DesktopUpdater::location() const {
    return BundleLayout::locate(m_setup.executablePath);
}

void DesktopUpdater::sweepLeftovers() const {
    // Every partial file is a download that never finished or never
    // verified; none is in use by this process yet.
    if (!m_setup.downloadDirectory.isEmpty()) {
        const QDir downloads(m_setup.downloadDirectory);
        const QStringList partial =
            downloads.entryList({QLatin1Char('*') + UpdateDownloader::partialSuffix()},
                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : partial)
            QFile::remove(downloads.filePath(name));
    }
    const BundleLocation here = location();
    if (here.isBundle())
        BundleInstaller::sweepLeftovers(here);
}

bool DesktopUpdater::isNewerThanInstalled(const SemanticVersion &version) const {
    if (!SemanticVersion::isNewer(version, SemanticVersion::parse(m_setup.runningVersion)))
        return false;
    const BundleLocation here = location();
    if (!here.isBundle())
        return true;
    const std::optional<SemanticVersion> current = SemanticVersion::tryParse(here.currentVersion);
    return !current || SemanticVersion::isNewer(version, *current);
}

QCoro::Task<QByteArray> DesktopUpdater::fetchRecord(QUrl url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(checkTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    // The coroutine resumes inside the reader's own signal, so the reader is
    // not destroyed on the spot.
    const std::unique_ptr<ReleaseRecordReader, DeleteLater> reader(
        new ReleaseRecordReader(m_network->get(request), ReleaseRecordReader::defaultMaxBytes));
    if (!reader->isDone())
        co_await qCoro(reader.get(), &ReleaseRecordReader::done);
    if (!reader->failure().isEmpty()) {
        const int status = reader->failureStatus();
        throw Failure(reader->failure(), status ? std::optional<int>(status) : std::nullopt);
    }
    if (reader->noUpdate())
        co_return QByteArray();
    QByteArray body = reader->body();
    if (body.isEmpty())
        throw Failure(QStringLiteral("UPDATE_RECORD_INVALID"));
    co_return body;
}

QCoro::Task<std::optional<UpdateHandle>> DesktopUpdater::check() {
    if (!m_keyRefusal.isEmpty()) {
        qCWarning(lcUpdater).noquote() << "update check refused:" << m_keyRefusal;
        throw Failure(QStringLiteral("UPDATE_KEY_UNTRUSTED"));
    }
    const QPointer<DesktopUpdater> self(this);
    const UpdateEndpoint endpoint(m_setup.endpointTemplate, m_setup.developmentOrigin);
    const QUrl url = endpoint.checkUrl(m_setup.target, m_setup.arch, m_setup.runningVersion);
    auto fetching = fetchRecord(url);
    const QByteArray body = co_await std::move(fetching);
    if (!self)
        throw Failure(QStringLiteral("UPDATE_CHECK_FAILED"));
    if (body.isEmpty())
        co_return std::nullopt;
    const ReleaseRecord record = ReleaseRecord::parse(body, m_setup.target, m_setup.arch);
    // An offer that is not newer than what runs, or than what was installed
    // meanwhile, is no update: it would switch the bundle back.
    if (!isNewerThanInstalled(record.version()))
        co_return std::nullopt;
    UpdateEndpoint::requireAllowed(record.url(), m_setup.developmentOrigin);
    // A signature text that cannot be a signature fails the check already.
    MinisignSignature::parse(record.signature().toUtf8());

    const quint64 id = m_nextId++;
    auto entry = std::make_shared<Release>(Release{record, {}, false});
    m_releases.insert(id, entry);
    UpdateHandle handle;
    handle.id = id;
    handle.version = record.version().toString();
    handle.currentVersion = m_setup.runningVersion;
    handle.date = record.pubDate();
    handle.body = record.notes();
    co_return handle;
}

QCoro::Task<> DesktopUpdater::download(quint64 handle, ProgressCallback onEvent) {
    const QPointer<DesktopUpdater> self(this);
    const std::shared_ptr<Release> entry = m_releases.value(handle);
    if (!entry)
        throw Failure(QStringLiteral("UPDATE_UNKNOWN_RELEASE"));
    if (entry->downloading)
        throw Failure(QStringLiteral("UPDATE_DOWNLOAD_RUNNING"));
    // Key and signature are read before a byte is downloaded.
    const MinisignPublicKey key = MinisignPublicKey::parse(m_setup.publicKey.toUtf8());
    const MinisignSignature signature = MinisignSignature::parse(entry->record.signature().toUtf8());
    if (!QDir().mkpath(m_setup.downloadDirectory))
        throw Failure(QStringLiteral("UPDATE_DOWNLOAD_FAILED"));
    if (!entry->verifiedFile.isEmpty()) {
        QFile::remove(entry->verifiedFile);
        entry->verifiedFile.clear();
    }

    auto downloader = std::make_shared<UpdateDownloader>();
    m_downloads.insert(handle, downloader.get());
    entry->downloading = true;
    QString file;
    QString failure;
    try {
        auto downloading = downloader->download(entry->record.url(), m_setup.downloadDirectory, onEvent);
        file = co_await std::move(downloading);
    } catch (...) {
        failure = currentFailureCode();
    }
    if (self)
        m_downloads.remove(handle);
    entry->downloading = false;
    if (!failure.isEmpty())
        throw Failure(failure);
    // Nothing unverified is kept: a file that fails is gone at once. The
    // signature covers the trusted comment, so once it verified the comment
    // says truly which release was signed; it must be the one offered, or an
    // older signed archive could be replayed under a newer version.
    const QString version = entry->record.version().toString();
    try {
        const SignatureVerifier verifier(key);
        const QString trusted = verifier.verifyFile(file, signature);
        ReleaseComment::requireRelease(trusted, version, entry->record.url().fileName());
        qCInfo(lcUpdater) << "release" << version << "verified:" << trusted;
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    if (!self || !m_releases.contains(handle)) {
        // Closed while downloading.
        QFile::remove(file);
        throw Failure(QStringLiteral("UPDATE_UNKNOWN_RELEASE"));
    }
    entry->verifiedFile =
        nameVerified(file, m_setup.downloadDirectory, UpdateDownloader::fileNameFor(entry->record.url()));
}

QCoro::Task<> DesktopUpdater::install(quint64 handle) {
    const std::shared_ptr<Release> entry = m_releases.value(handle);
    if (!entry)
        throw Failure(QStringLiteral("UPDATE_UNKNOWN_RELEASE"));
    if (entry->verifiedFile.isEmpty())
        throw Failure(QStringLiteral("UPDATE_NOT_DOWNLOADED"));
#ifdef Q_OS_WIN
    // The verified package installs itself in passive mode and starts the
    // new version; this process makes way for it.
    PassiveInstaller::start(entry->verifiedFile);
    entry->verifiedFile.clear();
    if (m_setup.quit)
        m_setup.quit();
    co_return;
#endif
    const BundleLocation here = location();
    if (!here.isBundle()) {
        qCWarning(lcUpdater) << "cannot install:" << here.reason;
        throw Failure(QStringLiteral("UPDATE_INSTALL_UNSUPPORTED"));
    }
    BundleInstaller installer(here);
    auto installing = installer.install(entry->verifiedFile, entry->record.version().toString());
    const QString folder = co_await std::move(installing);
    qCInfo(lcUpdater) << "installed" << folder;
}

QCoro::Task<> DesktopUpdater::close(quint64 handle) {
    const std::shared_ptr<Release> entry = m_releases.take(handle);
    if (UpdateDownloader *downloader = m_downloads.take(handle))
        downloader->cancel();
    if (entry && !entry->verifiedFile.isEmpty())
        QFile::remove(entry->verifiedFile);
    co_return;
}

QCoro::Task<> DesktopUpdater::restart() {
#ifdef Q_OS_WIN
    // The installer started the new version already.
    if (m_setup.quit)
        m_setup.quit();
    co_return;
#endif
    // After an install the current link leads to the new version; without
    // one this executable starts afresh.
    const BundleLocation here = location();
    const QString program = here.isBundle() ? BundleLayout::currentExecutable(here) : m_setup.executablePath;
    const ProcessRestarter restarter(program, ProcessRestarter::forwardedArguments(m_setup.commandLine),
                                     m_setup.quit);
    restarter.restart();
    co_return;
}

} // namespace quolm::updater
