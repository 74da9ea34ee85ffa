/*
 * Listens for the Host's notification action event, lets NotificationClick read the payload, then
 * starts raising the window and emits the one signal that matches the target.
 */
#include "ui/notifications/NotificationClicks.h"

#include "common/Detached.h"
#include "ui/core/HostBridge.h"

namespace quolm::ui {
namespace {

// Each step after the one before; a refused step does not stop the next.
constexpr const char *forwardSteps[] = {"plugin:window|show", "plugin:window|unminimize",
                                        "plugin:window|set_focus"};

} // namespace

NotificationClicks::NotificationClicks(HostBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(&bridge) {
    if (!bridge.insideHost())
        return;
    connect(&bridge, &HostBridge::hostEvent, this, [this](const QString &event, const QJsonValue &payload) {
        if (event == actionEvent)
            handle(payload);
    });
}

void NotificationClicks::handle(const QJsonValue &data) {
    const std::optional<NotificationClick> click = NotificationClick::fromData(data);
    if (!click)
        return;
    // Runs detached: the signal below does not wait for the window steps to finish.
    runDetached(bringForward(m_bridge));
    switch (click->target) {
    case NotificationClick::Target::Presales:
        Q_EMIT presalesRequested();
        break;
    case NotificationClick::Target::OrderMessage:
        Q_EMIT orderConversationRequested(click->serviceOrderId, click->channel);
        break;
    case NotificationClick::Target::OrderUpdate:
        Q_EMIT orderRequested(click->serviceOrderId);
        break;
    case NotificationClick::Target::None:
        break;
    }
}

// Static, with its own copy of the guarded pointer, so the coroutine uses no member of
// NotificationClicks and can finish after that object is gone. The bridge may vanish during a
// wait, hence the check before each step.
QCoro::Task<> NotificationClicks::bringForward(QPointer<HostBridge> bridge) {
    for (const char *command : forwardSteps) {
        if (!bridge)
            co_return;
        try {
            auto step = bridge->invoke(QString::fromLatin1(command));
            co_await std::move(step);
        } catch (...) {
        }
    }
}

} // namespace quolm::ui
