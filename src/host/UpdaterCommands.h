#pragma once

#include <functional>

namespace quolm {
class Updater;
}

namespace quolm::host {

class CommandBus;

// The updater and the process restart as shell services of the main window,
// in the JSON of common/UpdaterJson:
//   "plugin:updater|check"    → null, or {rid, version, currentVersion, date, body}
//   "plugin:updater|download" {rid} → null once downloaded and verified; on the
//                                way the main window receives the event
//                                "plugin:updater|progress" {rid, event:
//                                "Started", contentLength?} and {rid, event:
//                                "Progress", chunkLength}
//   "plugin:updater|install"  {rid}
//   "plugin:updater|close"    {rid}
//   "plugin:process|restart"
// Without an updater every updater command fails with "UPDATER_UNAVAILABLE".
void registerUpdaterCommands(CommandBus &bus, Updater *updater);

} // namespace quolm::host
