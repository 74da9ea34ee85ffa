#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace quolm::platform {

// The desktop's notification service. post() shows title and body exactly as
// given under the application's identity; a failure is raised as a Failure
// carrying the service's own error text.
class NotificationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> post(QString title, QString body) = 0;
};

} // namespace quolm::platform
