#pragma once

#include "platform/NotificationService.h"

namespace quolm::platform {

// Posts Windows toast notifications under the application's user model id
// (the identifier the installer registers with the Start menu shortcut).
// Clicks on a toast shown while the process runs come back as activated();
// a click after the process ended starts no routing.
class ToastNotificationService final : public NotificationService {
    Q_OBJECT
public:
    explicit ToastNotificationService(QString appUserModelId, QObject *parent = nullptr);

    using NotificationService::post;
    QCoro::Task<> post(QString title, QString body, QJsonValue clickData) override;

    // Granted unless the person or a policy switched this application's
    // notifications off.
    QCoro::Task<bool> permissionGranted() override;

private:
    QString m_appUserModelId;
};

} // namespace quolm::platform
