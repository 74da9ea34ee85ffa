#pragma once

#include <QString>

namespace quolm::updater {

// Windows: runs a verified Windows Installer package in passive mode (it
// shows its progress and asks nothing) through msiexec from the system
// folder. The installer replaces the files of the running version, so the
// client ends right after starting it; the package starts the new version
// when it is done.
class PassiveInstaller {
public:
    // Throws "UPDATE_INSTALL_FAILED" when msiexec cannot be started.
    static void start(const QString &package);
};

} // namespace quolm::updater
