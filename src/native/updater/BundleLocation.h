#pragma once

#include <QString>

namespace quolm::updater {

// Where the running client is installed, as BundleLayout found it: a
// versioned bundle <root>/<version>/bin/<executable> with <root>/current
// linking to one of the versions, or not a bundle and why not.
struct BundleLocation {
    // The bundle root (canonical, absolute); empty when not a bundle.
    QString root;
    // The running version's folder name.
    QString version;
    // The version folder `current` leads to: the running one, or a newer one
    // installed since this process started.
    QString currentVersion;
    // Empty for a bundle; otherwise a sentence saying why this is none.
    QString reason;

    bool isBundle() const { return reason.isEmpty() && !root.isEmpty(); }
};

} // namespace quolm::updater
