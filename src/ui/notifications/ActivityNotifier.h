#pragma once

#include "ui/orders/ClientOrder.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;
class CurrentLanguage;
class DeviceSettings;
class HostBridge;
class OrderStore;
class SupportClient;
class WindowActivity;

// Tells the customer of news while the main window is in the background: a
// new message of an order's team or support, a pre-sales reply, a change to
// an order. Only inside the Host, only while the window is not looked at,
// only with the preference on and the desktop's permission; each live event
// makes at most one attempt, and every failure stays silent. An attempt that
// outlives its account (the session generation moved during a wait) posts
// nothing.
class ActivityNotifier final : public QObject {
    Q_OBJECT
public:
    static inline const QString notifyCommand = QStringLiteral("plugin:notification|notify");

    ActivityNotifier(HostBridge &bridge, CoreApi &api, SupportClient &support, const WindowActivity &activity,
                     const DeviceSettings &settings, const OrderStore &orders,
                     const CurrentLanguage &language, QObject *parent = nullptr);

    // A "message.created" event; channel is "team" or "support".
    QCoro::Task<> notifyOrderMessage(QJsonObject event, QString channel);
    // A "support.message.created" event naming its conversation.
    QCoro::Task<> notifySupportMessage(QJsonObject event);
    // A live event replaced (or added) an order of the list.
    QCoro::Task<> notifyOrderUpdate(std::optional<ClientOrder> previous, ClientOrder current);

    // The conditions that hold before anything is asked: inside the Host,
    // the window not active, the preference on.
    bool mayNotify() const;
    // The desktop's permission, asked through the Host.
    QCoro::Task<bool> notificationPermitted();
    // Posts through the Host; whether the desktop took it.
    QCoro::Task<bool> postActivityNotification(QString title, QString body, QJsonObject data);

Q_SIGNALS:
    // A notification went out (for the curious: tests and diagnostics).
    void posted(const QString &title, const QString &body, const QJsonObject &data);

private:
    // The common conditions and the permission, with the generation
    // checked after the wait.
    QCoro::Task<bool> permitted(quint64 generation);
    // The same for an event that names what it speaks of; an event without
    // the id is not asked about.
    QCoro::Task<bool> permittedAbout(QString id, quint64 generation);
    bool stale(quint64 generation) const;

    QPointer<HostBridge> m_bridge;
    CoreApi &m_api;
    SupportClient &m_support;
    const WindowActivity &m_activity;
    const DeviceSettings &m_settings;
    const OrderStore &m_orders;
    const CurrentLanguage &m_language;
};

} // namespace quolm::ui
