#pragma once

namespace quolm::host {

class BackgroundState;
class CommandBus;

// The commands that belong to the shell itself: `set_background_run`, the
// installed version "plugin:app|version" and the switched-off overlay
// self-test report `voice_overlay_smoke_result`.
void registerShellCommands(CommandBus &bus, BackgroundState &background);

} // namespace quolm::host
