#pragma once

#include "native/updater/BundleLocation.h"

#include <QString>

namespace quolm::updater {

// The Linux install layout the updater can replace itself in:
//
//   <root>/<version>/bin/quolm-raruri   one folder per installed version
//   <root>/current -> <version>          a relative link to the one in use
//
// plus a launcher (made by the first install, not by the updater) that runs
// <root>/current/bin/quolm-raruri. A distribution package or a build tree
// has no such layout and is not updated in place.
class BundleLayout {
public:
    static QString executableName() { return QStringLiteral("quolm-raruri"); }
    static QString currentLinkName() { return QStringLiteral("current"); }
    // The executable inside one version folder, relative to it.
    static QString executableInVersion() { return QStringLiteral("bin/") + executableName(); }

    // Whether name is a release version as SemanticVersion reads it (1.2.3,
    // 1.2.3-beta.1, 1.2.3+build.7): the only folder names the updater
    // creates, treats as versions or prunes.
    static bool isVersionName(const QString &name);

    // Finds the bundle the executable at executablePath (the running one:
    // QCoreApplication::applicationFilePath()) belongs to.
    static BundleLocation locate(const QString &executablePath);

    // What a restart runs: the executable the current link leads to.
    static QString currentExecutable(const BundleLocation &location);
};

} // namespace quolm::updater
