#include "native/updater/DesktopUpdater.h"

#include "common/Failure.h"
#include "native/updater/BundleInstaller.h"
#include "native/updater/BundleLayout.h"
#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSignature.h"
#include "native/updater/ProcessRestarter.h"
#include "native/updater/SemanticVersion.h"
#include "native/updater/SignatureVerifier.h"
#include "native/updater/UpdateDownloader.h"
#include "native/updater/UpdateEndpoint.h"
#ifdef Q_OS_WIN
#include "native/updater/windows/PassiveInstaller.h"
#endif

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

Q_LOGGING_CATEGORY(lcUpdater, "quolm.updater")

namespace quolm::updater {
namespace {

// A release record is a few hundred bytes; anything near this is no record.
constexpr qint64 maxRecordBytes = 1024 * 1024;
constexpr int checkTimeoutMs = 30000;

} // namespace

DesktopUpdater::DesktopUpdater(DesktopUpdaterSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_network(std::make_unique<QNetworkAccessManager>()) {
    if (m_setup.target.isEmpty())
        m_setup.target = UpdateEndpoint::currentTarget();
    if (m_setup.arch.isEmpty())
        m_setup.arch = UpdateEndpoint::currentArch();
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

QCoro::Task<QByteArray> DesktopUpdater::fetchRecord(QUrl url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(checkTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    // The manager owns the reply; it goes with the answer read below.
    QNetworkReply *reply = m_network->get(request);
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw Failure(QStringLiteral("UPDATE_CHECK_FAILED"));
    if (status == 204)
        co_return QByteArray();
    if (status != 200)
        throw Failure(QStringLiteral("UPDATE_CHECK_FAILED"), status);
    const QByteArray body = reply->read(maxRecordBytes + 1);
    if (body.size() > maxRecordBytes)
        throw Failure(QStringLiteral("UPDATE_RECORD_INVALID"));
    if (body.isEmpty())
        throw Failure(QStringLiteral("UPDATE_RECORD_INVALID"));
    co_return body;
}

QCoro::Task<std::optional<UpdateHandle>> DesktopUpdater::check() {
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
    // An offer that is not newer than what runs is no update.
    if (!SemanticVersion::isNewer(record.version(), SemanticVersion::parse(m_setup.runningVersion)))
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
    // Nothing unverified is kept: a file that fails is gone at once.
    try {
        const SignatureVerifier verifier(key);
        const QString trusted = verifier.verifyFile(file, signature);
        qCInfo(lcUpdater) << "release" << entry->record.version().toString() << "verified:" << trusted;
    } catch (...) {
        QFile::remove(file);
        throw;
    }
    if (!self || !m_releases.contains(handle)) {
        // Closed while downloading.
        QFile::remove(file);
        throw Failure(QStringLiteral("UPDATE_UNKNOWN_RELEASE"));
    }
    entry->verifiedFile = file;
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
