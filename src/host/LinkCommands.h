#pragma once

namespace quolm::platform {
class UrlLauncher;
}

namespace quolm::host {

class CommandBus;
struct HostConfig;

// The three commands that open a page of the service in the default browser:
// `open_auth_url`, `open_voice_url` and `open_brand_url`. Each opens only
// URLs of its own fixed shape on the configured origins. Without a launcher
// the commands exist but every accepted URL fails to open.
void registerLinkCommands(CommandBus &bus, const HostConfig &config, platform::UrlLauncher *urls);

} // namespace quolm::host
