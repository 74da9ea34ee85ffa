#pragma once

#include "ui/notifications/NotificationClick.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

namespace quolm::ui {

class HostBridge;

// The clicks on this client's notifications, inside the Host: each one that
// asks for something brings the main window forward (shown, un-minimised,
// focused, in that order, failures ignored) and, at once, asks for its place.
// Outside the Host there are no notifications and nothing is listened to.
class NotificationClicks final : public QObject {
    Q_OBJECT
public:
    static inline const QString actionEvent = QStringLiteral("plugin:notification|action");

    explicit NotificationClicks(HostBridge &bridge, QObject *parent = nullptr);

    // What a click with that data does.
    void handle(const QJsonValue &data);

Q_SIGNALS:
    void presalesRequested();
    void orderConversationRequested(const QString &orderId, const QString &channel);
    void orderRequested(const QString &orderId);

private:
    static QCoro::Task<> bringForward(QPointer<HostBridge> bridge);

    QPointer<HostBridge> m_bridge;
};

} // namespace quolm::ui
