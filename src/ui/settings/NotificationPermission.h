#pragma once

#include <QCoroTask>
#include <QPointer>

namespace quolm::ui {

class HostBridge;

// Whether the desktop lets this client show notifications, asked through the
// Host. Outside the Host, and when the Host cannot answer, the permission is
// not granted. The bridge may go away while a question is open.
class NotificationPermission final {
public:
    static inline const QString grantedCommand = QStringLiteral("plugin:notification|is_permission_granted");
    static inline const QString requestCommand = QStringLiteral("plugin:notification|request_permission");

    static QCoro::Task<bool> granted(QPointer<HostBridge> bridge);
    // Asks first and requests only when not granted yet; answers whether
    // notifications may show now.
    static QCoro::Task<bool> ensure(QPointer<HostBridge> bridge);
};

} // namespace quolm::ui
