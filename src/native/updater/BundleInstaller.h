#pragma once

#include "native/updater/BundleLocation.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace quolm::updater {

// Installs a verified update archive (a .tar.gz holding bin/quolm-raruri and
// the rest of a version folder) as a new version of the running bundle and
// points `current` at it. The archive is unpacked with tar into a staging
// folder beside the versions; every member name is checked before, and every
// link and hard link after, so nothing lands or points outside the staging
// folder. Every unpacked file and folder is flushed to disk before the new
// version folder gets its name, and that name before `current` switches. The
// switch of `current` is one rename() of a fresh link over the old one, so
// `current` exists at every moment. Any failure removes what the install made
// and leaves `current` as it was. The running version's folder is kept;
// version folders older than it are pruned after a switch.
class BundleInstaller {
public:
    static constexpr std::chrono::milliseconds defaultTarTimeout{300000};
    // Flushes one file or folder to disk; false when it could not.
    using Sync = std::function<bool(const QString &path)>;

    explicit BundleInstaller(BundleLocation location);

    std::chrono::milliseconds tarTimeout() const { return m_tarTimeout; }
    void setTarTimeout(std::chrono::milliseconds timeout) { m_tarTimeout = timeout; }
    // What flushes to disk; syncToDisk unless a test watches or fails it.
    void setSync(Sync sync) { m_sync = std::move(sync); }

    // fsync() of the file or folder at path (links are not followed).
    static bool syncToDisk(const QString &path);

    // Removes what an install that never finished left in the bundle root:
    // its staging folders and its unrenamed links. Called at start-up, before
    // this process installs anything.
    static void sweepLeftovers(const BundleLocation &location);

    // Installs archivePath as version and answers the new version folder.
    // A folder of that version that is not the running one is replaced in
    // one step (a left-over of an earlier attempt); the running version is
    // never replaced. Fails with "UPDATE_INSTALL_UNSUPPORTED" (not a bundle:
    // nothing touched), "UPDATE_INSTALL_INVALID" (version name or archive
    // content refused) or "UPDATE_INSTALL_FAILED" (tar or file system).
    QCoro::Task<QString> install(QString archivePath, QString version);

private:
    BundleLocation m_location;
    std::chrono::milliseconds m_tarTimeout = defaultTarTimeout;
    Sync m_sync;
};

} // namespace quolm::updater
