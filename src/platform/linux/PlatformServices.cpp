#include "platform/PlatformServices.h"

#include "platform/linux/DBusNotificationService.h"
#include "platform/linux/KeychainCredentialStore.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/X11KeyWatch.h"
#include "platform/linux/XdgUrlLauncher.h"

namespace quolm::platform {

// The freedesktop services on the session bus, the desktop's keyring, key
// grabs on the X server and its raw key events.
PlatformServices::PlatformServices(const Identity &identity)
    : m_notifications(std::make_unique<DBusNotificationService>(identity.productName, identity.identifier))
    , m_urls(std::make_unique<XdgUrlLauncher>())
    , m_credentials(std::make_unique<KeychainCredentialStore>())
    , m_shortcuts(std::make_unique<X11GlobalShortcuts>())
    , m_keyWatch(std::make_unique<X11KeyWatch>()) {}

PlatformServices::~PlatformServices() = default;

} // namespace quolm::platform
