#include "native/updater/BundleInstaller.h"

#include "common/Failure.h"
#include "native/updater/BundleLayout.h"

#include "native/updater/SemanticVersion.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quolm::updater {

namespace {

namespace fs = std::filesystem;

const QString unsupported = QStringLiteral("UPDATE_INSTALL_UNSUPPORTED");
const QString invalid = QStringLiteral("UPDATE_INSTALL_INVALID");
const QString installFailed = QStringLiteral("UPDATE_INSTALL_FAILED");

// A member the archive may hold: relative, and never climbing out.
bool safeMemberName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool inside(const fs::path &path, const fs::path &folder) {
    auto at = path.begin();
    for (auto part = folder.begin(); part != folder.end(); ++part, ++at) {
        if (at == path.end() || *at != *part)
            return false;
    }
    return true;
}

// Whether everything tar made stays inside staging: links are relative and
// resolve inside it, hard links share their file only with other members,
// and there is nothing but folders, files and links.
bool treeStaysInside(const fs::path &staging) {
    std::error_code error;
    const fs::path root = fs::canonical(staging, error);
    if (error)
        return false;
    std::map<std::pair<dev_t, ino_t>, std::pair<nlink_t, nlink_t>> hardLinks; // seen, links
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return false;
        if (S_ISLNK(info.st_mode)) {
            const fs::path target = fs::read_symlink(path, error);
            if (error || target.is_absolute())
                return false;
            const fs::path resolved = fs::weakly_canonical(path.parent_path() / target, error);
            if (error || !inside(resolved, root))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            if (info.st_nlink > 1) {
                auto &entry = hardLinks[{info.st_dev, info.st_ino}];
                ++entry.first;
                entry.second = info.st_nlink;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            return false;
        }
    }
    if (error)
        return false;
    // A file linked more often than it appears here is linked from outside.
    for (const auto &[inode, counts] : hardLinks) {
        if (counts.first < counts.second)
            return false;
    }
    return true;
}

QString randomSuffix() {
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

// tar from the system's own folders, never from the caller's PATH, with an
// environment of its own: neither a program planted earlier in PATH nor
// TAR_OPTIONS changes what unpacks the update. gzip, which tar starts for
// -z, comes from the same folders.
QString systemTar() {
    for (const char *candidate : {"/usr/bin/tar", "/bin/tar"}) {
        const QFileInfo tar(QString::fromLatin1(candidate));
        if (tar.isFile() && tar.isExecutable())
            return tar.filePath();
    }
    return {};
}

QProcessEnvironment tarEnvironment() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

// Runs tar with an argument list (no shell) and answers its standard output,
// or none when it could not run, failed or outlived timeout.
QCoro::Task<std::optional<QByteArray>> runTar(QStringList arguments, std::chrono::milliseconds timeout) {
    const QString tar = systemTar();
    if (tar.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(tarEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const bool started = co_await qCoro(process).start(tar, arguments, QIODevice::ReadOnly);
    if (!started)
        co_return std::nullopt;
    const bool finished = co_await qCoro(process).waitForFinished(timeout);
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}

bool renameExchange(const QString &from, const QString &to) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_EXCHANGE) == 0;
}

// The version folders to remove once `current` leads to the new version:
// those older than the running one, which no process uses any more.
void pruneOlderThan(const QString &root, const QString &running, const QStringList &keep) {
    const std::optional<SemanticVersion> runningVersion = SemanticVersion::tryParse(running);
    if (!runningVersion)
        return;
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const std::optional<SemanticVersion> version = SemanticVersion::tryParse(name);
        if (!version || keep.contains(name))
            continue;
        if (*version < *runningVersion)
            QDir(entry.filePath()).removeRecursively();
    }
}

// Flushes every folder and file below (and including) folder to disk. Links
// are not opened; their folder's flush covers them.
bool syncTree(const QString &folder, const BundleInstaller::Sync &sync) {
    std::error_code error;
    const fs::path root(QFile::encodeName(folder).toStdString());
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if ((fs::is_regular_file(status) || fs::is_directory(status)) &&
            !sync(QFile::decodeName(QByteArray::fromStdString(it->path().string()))))
            return false;
    }
    return !error && sync(folder);
}

const QString stagingPrefix = QStringLiteral(".staging-");
const QString linkPrefix = QStringLiteral(".current-");

} // namespace

bool BundleInstaller::syncToDisk(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void BundleInstaller::sweepLeftovers(const BundleLocation &location) {
    if (!location.isBundle())
        return;
    const QDir root(location.root);
    const QFileInfoList entries = root.entryInfoList({stagingPrefix + u'*', linkPrefix + u'*'},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Only what the installer makes: staging folders and fresh links.
        if (entry.fileName().startsWith(stagingPrefix) && entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else if (entry.fileName().startsWith(linkPrefix) && entry.isSymLink())
            QFile::remove(entry.filePath());
    }
}

BundleInstaller::BundleInstaller(BundleLocation location)
    : m_location(std::move(location))
    , m_sync(&BundleInstaller::syncToDisk) {}

QCoro::Task<QString> BundleInstaller::install(QString archivePath, QString version) {
    if (!m_location.isBundle())
        throw Failure(unsupported);
    // The version becomes a folder name: only a plain version is accepted.
    if (!BundleLayout::isVersionName(version) || version == m_location.version)
        throw Failure(invalid);
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    if (!QFileInfo(archive).isFile())
        throw Failure(installFailed);

    // Every member name is checked before anything is written.
    QStringList listArguments{QStringLiteral("--force-local"), QStringLiteral("-tzf"), archive};
    auto listing = runTar(std::move(listArguments), m_tarTimeout);
    const std::optional<QByteArray> members = co_await std::move(listing);
    if (!members)
        throw Failure(invalid);
    const QStringList names = QString::fromUtf8(*members).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        throw Failure(invalid);
    for (const QString &name : names) {
        if (!safeMemberName(name))
            throw Failure(invalid);
    }

    const QDir root(m_location.root);
    // Beside the versions, so the final move is a rename on one file system;
    // removed with everything in it on every way out but success.
    QTemporaryDir staging(root.filePath(stagingPrefix + version + QStringLiteral("-XXXXXX")));
    if (!staging.isValid())
        throw Failure(installFailed);
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther);

    QStringList extractArguments{QStringLiteral("--force-local"),
                                 QStringLiteral("--no-same-owner"),
                                 QStringLiteral("-xzf"),
                                 archive,
                                 QStringLiteral("-C"),
                                 staging.path()};
    auto extraction = runTar(std::move(extractArguments), m_tarTimeout);
    const std::optional<QByteArray> extracted = co_await std::move(extraction);
    if (!extracted)
        throw Failure(invalid);
    if (!treeStaysInside(fs::path(QFile::encodeName(staging.path()).toStdString())))
        throw Failure(invalid);
    const QFileInfo executable(QDir(staging.path()).filePath(BundleLayout::executableInVersion()));
    if (!executable.isFile() || !executable.isExecutable())
        throw Failure(invalid);
    // Everything unpacked reaches the disk before any name leads to it: after
    // a power loss `current` never leads to half-written files.
    if (!syncTree(staging.path(), m_sync))
        throw Failure(installFailed);

    // Into place. A folder of this version left by an earlier attempt is
    // swapped out in one step, so the name never goes missing; the old
    // content then sits in staging and goes with it.
    const QString versionPath = root.filePath(version);
    struct stat existing {};
    const bool replacing = ::lstat(QFile::encodeName(versionPath).constData(), &existing) == 0;
    // Only a real folder is swapped out: whatever is swapped out is removed
    // with the staging folder, and removing through a link would delete
    // what it leads to.
    if (replacing && !S_ISDIR(existing.st_mode))
        throw Failure(installFailed);
    const bool placed = replacing ? renameExchange(staging.path(), versionPath)
                                  : ::rename(QFile::encodeName(staging.path()).constData(),
                                             QFile::encodeName(versionPath).constData()) == 0;
    if (!placed)
        throw Failure(installFailed);
    if (!replacing)
        staging.setAutoRemove(false);

    // Switch `current`: a fresh relative link renamed over the old one, once
    // the new folder's own name is on disk too.
    const QString currentPath = root.filePath(BundleLayout::currentLinkName());
    const QString previous = QFileInfo(QFileInfo(currentPath).canonicalFilePath()).fileName();
    const QString linkPath = root.filePath(linkPrefix + randomSuffix());
    const bool placedOnDisk = m_sync(m_location.root);
    const bool linked = placedOnDisk && ::symlink(QFile::encodeName(version).constData(),
                                                  QFile::encodeName(linkPath).constData()) == 0;
    if (!linked ||
        ::rename(QFile::encodeName(linkPath).constData(), QFile::encodeName(currentPath).constData()) != 0) {
        if (linked)
            ::unlink(QFile::encodeName(linkPath).constData());
        // Undo the move: the new folder goes back to staging (and away with
        // it), or the swapped-out one comes back.
        if (replacing)
            renameExchange(staging.path(), versionPath);
        else if (::rename(QFile::encodeName(versionPath).constData(),
                          QFile::encodeName(staging.path()).constData()) == 0)
            staging.setAutoRemove(true);
        throw Failure(installFailed);
    }

    // The switch itself is durable once the root is flushed again; until
    // then a power loss leaves `current` on the old version, whole.
    m_sync(m_location.root);
    pruneOlderThan(m_location.root, m_location.version, {version, m_location.version, previous});
    co_return versionPath;
}

} // namespace quolm::updater
