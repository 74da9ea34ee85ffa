#pragma once

#include <QString>

namespace quolm::platform {
class CredentialStore;
}

namespace quolm::host {

class CommandBus;

// The refresh-token vault: `secure_refresh_get`, `secure_refresh_set` and
// `secure_refresh_delete`, for the main window only. The one token lives in
// the credential store under (service, "refresh-token"); the Host keeps no
// copy of it between calls and never logs it.
void registerVaultCommands(CommandBus &bus, platform::CredentialStore &store, const QString &service);

} // namespace quolm::host
