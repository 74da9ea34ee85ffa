#include "host/WindowCommands.h"

#include "host/CommandBus.h"
#include "platform/WindowService.h"

#include <functional>

namespace quolm::host {
namespace {

using WindowStep = void (platform::WindowService::*)(const QString &label);

// A click on an activity notification has to bring the main window back
// from the tray or the task bar, and its UI layer is the one that handles
// the click; the main window's window capabilities were queries and the
// maximise toggle only, so it is given these three steps of its own. The
// overlay windows get none: they may never change a window.
void registerStep(CommandBus &bus, const QString &name, platform::WindowService &windows, WindowStep step) {
    bus.registerCommand({
        name,
        {},
        CallerRule::mainWindowOnly(),
        [&windows, step](CommandCall call) -> QCoro::Task<QJsonValue> {
            // Always the caller's own window: no argument can point the step
            // at another one.
            std::invoke(step, windows, call.caller);
            co_return QJsonValue::Null;
        },
    });
}

} // namespace

void registerWindowCommands(CommandBus &bus, platform::WindowService &windows) {
    registerStep(bus, QStringLiteral("plugin:window|show"), windows, &platform::WindowService::show);
    registerStep(bus, QStringLiteral("plugin:window|unminimize"), windows,
                 &platform::WindowService::unminimise);
    registerStep(bus, QStringLiteral("plugin:window|set_focus"), windows, &platform::WindowService::focus);
}

} // namespace quolm::host
