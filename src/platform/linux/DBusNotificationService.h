#pragma once

#include "platform/NotificationService.h"

namespace quolm::platform {

// Posts through the desktop notification service on the session bus
// (org.freedesktop.Notifications).
class DBusNotificationService final : public NotificationService {
    Q_OBJECT
public:
    // appName is what the desktop shows as the sender; desktopEntry ties the
    // notification to the installed application (its identifier).
    DBusNotificationService(QString appName, QString desktopEntry, QObject *parent = nullptr);

    QCoro::Task<> post(QString title, QString body) override;

private:
    QString m_appName;
    QString m_desktopEntry;
};

} // namespace quolm::platform
