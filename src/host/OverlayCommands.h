#pragma once

namespace quolm::overlay {
class OverlayController;
}

namespace quolm::host {

class CommandBus;

// The overlay commands: `voice_overlay_publish`, `voice_overlay_get`,
// `voice_overlay_open`, `voice_overlay_normal`, `voice_overlay_hide` and
// `voice_overlay_game`.
void registerOverlayCommands(CommandBus &bus, overlay::OverlayController &overlay);

} // namespace quolm::host
