#include "platform/PlatformServices.h"

#include "platform/windows/ShellUrlLauncher.h"
#include "platform/windows/ToastNotificationService.h"
#include "platform/windows/WinCredentialStore.h"
#include "platform/windows/WinGlobalShortcuts.h"
#include "platform/windows/WinKeyWatch.h"

namespace quolm::platform {

// Toasts under the identifier the installer registers as the application
// user model id, the Credential Manager, system hot keys and a low-level
// keyboard hook.
PlatformServices::PlatformServices(const Identity &identity)
    : m_notifications(std::make_unique<ToastNotificationService>(identity.identifier))
    , m_urls(std::make_unique<ShellUrlLauncher>())
    , m_credentials(std::make_unique<WinCredentialStore>())
    , m_shortcuts(std::make_unique<WinGlobalShortcuts>())
    , m_keyWatch(std::make_unique<WinKeyWatch>()) {}

PlatformServices::~PlatformServices() = default;

} // namespace quolm::platform
