#pragma once

namespace quolm::platform {
class WindowService;
}

namespace quolm::host {

class CommandBus;

// The main window's own window services, each without arguments and acting
// on the calling window: "plugin:window|show", "plugin:window|unminimize" and
// "plugin:window|set_focus". Each answers null; a refusal of the window
// system answers its own text.
void registerWindowCommands(CommandBus &bus, platform::WindowService &windows);

} // namespace quolm::host
