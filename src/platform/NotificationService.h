#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace quolm::platform {

// The desktop's notification service. post() shows title and body exactly as
// given under the application's identity (a service that reads markup gets
// the body escaped, so that it still shows the same characters); a failure is
// raised as a Failure carrying the service's own error text.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // clickData, when not null, is kept with the notification and handed back
    // by activated() when the person clicks it; a notification without data
    // carries no action at all.
    virtual QCoro::Task<> post(QString title, QString body, QJsonValue clickData) = 0;
    QCoro::Task<> post(QString title, QString body) {
        return post(std::move(title), std::move(body), QJsonValue(QJsonValue::Null));
    }

    // Whether notifications can be shown at all. Never raises: a service
    // that cannot be asked counts as refusing.
    virtual QCoro::Task<bool> permissionGranted() = 0;

Q_SIGNALS:
    // A notification posted with click data was clicked.
    void activated(const QJsonValue &clickData);
};

} // namespace quolm::platform
