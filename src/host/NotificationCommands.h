#pragma once

namespace quolm::platform {
class NotificationService;
}

namespace quolm::host {

class CommandBus;

// `send_native_notification`: posts a title and body for the UI layer through
// the desktop's notification service. Without a service every valid call
// fails with the service's unreachable text.
// "plugin:notification|is_permission_granted" (a boolean) and
// "plugin:notification|request_permission" ("granted" or "denied"): whether
// the service can show notifications; without a service, no.
// "plugin:notification|notify" { `title`, `body`, `extra` (an object) }: the
// main window's activity notification, posted like `send_native_notification`
// with `extra` kept as the data a click hands back.
void registerNotificationCommands(CommandBus &bus, platform::NotificationService *notifications);

// Sends the data of every clicked notification to the main window as the
// host event "plugin:notification|action", for as long as the bus lives.
void forwardNotificationClicks(CommandBus &bus, platform::NotificationService &notifications);

} // namespace quolm::host
