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
    QString runningVersion;
    // Plain http is allowed for exactly this origin (the development
    // profile's loopback services); empty in production.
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
// against the built-in key before anything else happens to it (a file that
// fails is deleted), installs it as a new version of the bundle the client
// runs from, and restarts into it.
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

    DesktopUpdaterSetup m_setup;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<quint64, std::shared_ptr<Release>> m_releases;
    QHash<quint64, UpdateDownloader *> m_downloads;
    quint64 m_nextId = 1;
};

} // namespace quolm::updater
