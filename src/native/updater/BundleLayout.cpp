/*
 * Decides from an executable's path whether it belongs to a versioned bundle. Links are resolved
 * first, then the search climbs from the file through bin and the version folder to the root,
 * checking each level; the current link is judged last, against the root found that way. The first
 * failed check returns a location that holds only a reason, so isBundle() is false.
 */
#include "native/updater/BundleLayout.h"

#include "native/updater/SemanticVersion.h"

#include <QDir>
#include <QFileInfo>

namespace quolm::updater {

namespace {

BundleLocation notABundle(const QString &reason) {
    BundleLocation location;
    location.reason = reason;
    return location;
}

} // namespace

bool BundleLayout::isVersionName(const QString &name) {
    return SemanticVersion::tryParse(name).has_value();
}

BundleLocation BundleLayout::locate(const QString &executablePath) {
    // The launcher and the current link are followed: what counts is the
    // version folder the executable really lives in.
    const QString executable = QFileInfo(executablePath).canonicalFilePath();
    if (executable.isEmpty())
        return notABundle(QStringLiteral("the executable %1 does not exist").arg(executablePath));
    if (QFileInfo(executable).fileName() != executableName())
        return notABundle(
            QStringLiteral("the executable %1 is not named %2").arg(executable, executableName()));

    QDir bin = QFileInfo(executable).dir();
    if (bin.dirName() != QLatin1String("bin"))
        return notABundle(QStringLiteral("the executable %1 is not in a bin folder").arg(executable));
    QDir versionDir = bin;
    if (!versionDir.cdUp() || !isVersionName(versionDir.dirName()))
        return notABundle(
            QStringLiteral("the folder %1 above bin is not a version folder").arg(versionDir.absolutePath()));
    const QString version = versionDir.dirName();
    QDir rootDir = versionDir;
    if (!rootDir.cdUp())
        return notABundle(
            QStringLiteral("the version folder %1 has no parent").arg(versionDir.absolutePath()));
    const QString root = rootDir.absolutePath();

    const QFileInfo current(rootDir.filePath(currentLinkName()));
    if (!current.isSymLink())
        return notABundle(QStringLiteral("%1 is not a link").arg(current.filePath()));
    const QFileInfo target(current.canonicalFilePath());
    // Both sides come from canonical paths, so comparing them as text is enough. A dangling link
    // has an empty canonical path and fails exists(); a link to a version folder under another
    // root fails the parent comparison.
    if (!target.exists() || !target.isDir() || target.dir().absolutePath() != root ||
        !isVersionName(target.fileName()))
        return notABundle(
            QStringLiteral("%1 does not lead to a version folder inside %2").arg(current.filePath(), root));

    BundleLocation location;
    location.root = root;
    location.version = version;
    // Can differ from version: with 1.2.0 running and the link on 1.3.0, this is 1.3.0.
    location.currentVersion = target.fileName();
    return location;
}

QString BundleLayout::currentExecutable(const BundleLocation &location) {
    // Built through the link, not from currentVersion, so a switch made after locate() is still
    // followed.
    return QDir(location.root).filePath(currentLinkName() + QLatin1Char('/') + executableInVersion());
}

} // namespace quolm::updater
