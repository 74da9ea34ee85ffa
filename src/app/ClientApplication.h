#pragma once

#include "app/LaunchOptions.h"
#include "host/HostConfig.h"

#include <memory>

class QApplication;

namespace quolm::platform {
class PlatformServices;
}
namespace quolm::host {
class Host;
}

namespace quolm {
class Updater;
}

namespace quolm::app {

class MainUi;

// Builds the client for one run: the Host with its platform services and the
// UI layer in the main window, or the UI layer alone outside the Host.
class ClientApplication {
public:
    ClientApplication(QApplication &app, LaunchOptions options);
    ~ClientApplication();

    // Runs start-up and the event loop; answers the process exit status.
    int run();

    // Exit status when the application context cannot be built or the
    // shell cannot start.
    static constexpr int fatalStatus = 101;

private:
    int runInsideHost();
    int runWithoutHost();
    int runUpdate();
    std::unique_ptr<Updater> makeUpdater() const;
    // The diagnostic join of --join-order-voice, when asked for.
    void addDiagnosticVoiceJoin(MainUi &mainUi) const;

    QApplication &m_app;
    LaunchOptions m_options;
    // Read once: every part of this run sees the same configuration.
    const host::HostConfig m_config;
    // The Host keeps plain pointers to these: they are declared before it,
    // so they outlive it.
    std::unique_ptr<platform::PlatformServices> m_platform;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<host::Host> m_host;
};

} // namespace quolm::app
