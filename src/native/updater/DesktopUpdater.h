#pragma once

#include "common/Updater.h"
#include "native/updater/BundleLocation.h"
#include "native/updater/ReleaseRecord.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

namespace quolm::updater {

class UpdateDownloader;

// What the desktop updater is configured with: the endpoint template and the
// public key of this build, the running version and platform, where the
// running executable lives and how it was started, where downloads go and
// how the process is asked to end.
struct DesktopUpdaterSetup {
    QString endpointTemplate;
    QString publicKey;
    // The stand-in service's key: trusted only with a loopback origin.
    QString developmentPublicKey = QString();
    QString runningVersion;
    // The core API origin. Plain http is allowed for exactly this origin when
    // it is a loopback one (the development profile's stand-in services).
    QUrl developmentOrigin;
    QString target = QString();
    QString arch = QString();
    QString executablePath;
    QStringList commandLine;
    QString downloadDirectory;
    std::function<void()> quit;
};

// The updater of the desktop application: checks the update service for a
// newer release of this platform, downloads it, verifies its signature
// against the built-in key and that the signature was made for this very
// release (version and file name) before anything else happens to it (a file
// that fails is deleted), installs it as a new version of the bundle the
// client runs from, and restarts into it.
//
// At construction (the client's start) it decides whether its key may be
// trusted with its origin; an untrusted key makes every check fail with
// "UPDATE_KEY_UNTRUSTED", said in the log. It also sweeps what a crashed
// update left: partial downloads and unfinished install folders.
class DesktopUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    explicit DesktopUpdater(DesktopUpdaterSetup setup, QObject *parent = nullptr);
    ~DesktopUpdater() override;

    QCoro::Task<std::optional<UpdateHandle>> check() override;
    QCoro::Task<> download(quint64 handle, ProgressCallback onEvent) override;
    QCoro::Task<> install(quint64 handle) override;
    QCoro::Task<> close(quint64 handle) override;
    QCoro::Task<> restart() override;

    // Where this process runs from, as the installer sees it.
    BundleLocation location() const;

private:
    struct Release {
        ReleaseRecord record;
        QString verifiedFile;
        bool downloading = false;
    };

    QCoro::Task<QByteArray> fetchRecord(QUrl url);
    void sweepLeftovers() const;
    // Whether version is newer than the running one and than the one
    // `current` leads to (a release installed but not yet restarted into).
    bool isNewerThanInstalled(const SemanticVersion &version) const;

    DesktopUpdaterSetup m_setup;
    // Why the configured key is not trusted, or empty.
    QString m_keyRefusal;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<quint64, std::shared_ptr<Release>> m_releases;
    QHash<quint64, UpdateDownloader *> m_downloads;
    quint64 m_nextId = 1;
};

} // namespace quolm::updater
