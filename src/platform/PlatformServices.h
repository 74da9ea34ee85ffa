#pragma once

#include <QString>

#include <memory>

namespace quolm::platform {

class CredentialStore;
class GlobalShortcuts;
class NotificationService;
class UrlLauncher;

// The operating system's services for one run of the client, built together.
// The build compiles the constructor of its own platform only
// (linux/PlatformServices.cpp or windows/PlatformServices.cpp), so nothing
// outside this folder names a platform's own classes. The window theme needs
// no object: WindowTheme.h is linked the same way.
class PlatformServices final {
public:
    struct Identity {
        // The sender's name the desktop shows on notifications.
        QString productName;
        // The installed application's identifier: its desktop entry on
        // Linux, its application user model id on Windows.
        QString identifier;
    };

    explicit PlatformServices(const Identity &identity);
    ~PlatformServices();
    PlatformServices(const PlatformServices &) = delete;
    PlatformServices &operator=(const PlatformServices &) = delete;

    NotificationService &notifications() const { return *m_notifications; }
    UrlLauncher &urls() const { return *m_urls; }
    CredentialStore &credentials() const { return *m_credentials; }
    // Combinations taken for this application alone: the key never reaches
    // the focused window (the overlay's recovery shortcut).
    GlobalShortcuts &shortcuts() const { return *m_shortcuts; }
    // Combinations watched without taking them: the focused window, a game,
    // still receives every key (the push-to-talk key).
    GlobalShortcuts &keyWatch() const { return *m_keyWatch; }

private:
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<UrlLauncher> m_urls;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<GlobalShortcuts> m_keyWatch;
};

} // namespace quolm::platform
