#pragma once

namespace quolm::platform {
class NotificationService;
}

namespace quolm::host {

class CommandBus;

// `send_native_notification`: posts a title and body for the UI layer through
// the desktop's notification service. Without a service every valid call
// fails with the service's unreachable text.
void registerNotificationCommands(CommandBus &bus, platform::NotificationService *notifications);

} // namespace quolm::host
