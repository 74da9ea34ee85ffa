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
void registerNotificationCommands(CommandBus &bus, platform::NotificationService *notifications);

} // namespace quolm::host
