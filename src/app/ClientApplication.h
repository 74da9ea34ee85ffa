#pragma once

#include "app/LaunchOptions.h"

#include <memory>

class QApplication;

namespace quolm::platform {
class NotificationService;
class UrlLauncher;
class CredentialStore;
class GlobalShortcuts;
} // namespace quolm::platform
namespace quolm::host {
class Host;
}

namespace quolm {
class Updater;
}

namespace quolm::host {
struct HostConfig;
}

namespace quolm::app {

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
    std::unique_ptr<Updater> makeUpdater(const host::HostConfig &config);

    QApplication &m_app;
    LaunchOptions m_options;
    std::unique_ptr<platform::NotificationService> m_notifications;
    std::unique_ptr<platform::UrlLauncher> m_urls;
    std::unique_ptr<platform::CredentialStore> m_credentials;
    std::unique_ptr<platform::GlobalShortcuts> m_shortcuts;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<host::Host> m_host;
};

} // namespace quolm::app
