#include "platform/PlatformServices.h"

#include "platform/windows/ShellUrlLauncher.h"
#include "platform/windows/ToastNotificationService.h"
#include "platform/windows/WinCredentialStore.h"
#include "platform/windows/WinGlobalShortcuts.h"

namespace quolm::platform {

// Toasts under the identifier the installer registers as the application
// user model id, the Credential Manager and system hot keys.
PlatformServices::PlatformServices(const Identity &identity)
    : m_notifications(std::make_unique<ToastNotificationService>(identity.identifier))
    , m_urls(std::make_unique<ShellUrlLauncher>())
    , m_credentials(std::make_unique<WinCredentialStore>())
    , m_shortcuts(std::make_unique<WinGlobalShortcuts>()) {}

PlatformServices::~PlatformServices() = default;

} // namespace quolm::platform
