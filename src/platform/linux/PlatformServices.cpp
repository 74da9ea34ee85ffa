#include "platform/PlatformServices.h"

#include "platform/linux/DBusNotificationService.h"
#include "platform/linux/KeychainCredentialStore.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/XdgUrlLauncher.h"

namespace quolm::platform {

// The freedesktop services on the session bus, the desktop's keyring and key
// grabs on the X server.
PlatformServices::PlatformServices(const Identity &identity)
    : m_notifications(std::make_unique<DBusNotificationService>(identity.productName, identity.identifier))
    , m_urls(std::make_unique<XdgUrlLauncher>())
    , m_credentials(std::make_unique<KeychainCredentialStore>())
    , m_shortcuts(std::make_unique<X11GlobalShortcuts>()) {}

PlatformServices::~PlatformServices() = default;

} // namespace quolm::platform
