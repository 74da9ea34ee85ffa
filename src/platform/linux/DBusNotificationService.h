#pragma once

#include "platform/NotificationService.h"

#include <QHash>

class QDBusConnection;

namespace quolm::platform {

// Posts through the desktop notification service on the session bus
// (org.freedesktop.Notifications) and routes clicks on our own
// notifications back as activated().
class DBusNotificationService final : public NotificationService {
    Q_OBJECT
public:
    // appName is what the desktop shows as the sender; desktopEntry ties the
    // notification to the installed application (its identifier).
    DBusNotificationService(QString appName, QString desktopEntry, QObject *parent = nullptr);

    using NotificationService::post;
    QCoro::Task<> post(QString title, QString body, QJsonValue clickData) override;

    // Granted while a notification server answers on the session bus.
    QCoro::Task<bool> permissionGranted() override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void subscribeToClicks(QDBusConnection &bus);

    QString m_appName;
    QString m_desktopEntry;
    // Click data of our notifications the server still shows, by the id it
    // gave them; the server announces each close, so the map stays small.
    QHash<uint, QJsonValue> m_clickData;
    bool m_subscribed = false;
};

} // namespace quolm::platform
