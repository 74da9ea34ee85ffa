/*
 * Ties one window to the host channel. Outgoing calls carry the window's label, and incoming
 * signals are passed on only when their target equals it. Without a channel, commands and shortcut
 * registrations fail, while giving a shortcut back is silently skipped.
 */
#include "ui/core/HostBridge.h"

#include "common/Failure.h"

namespace quolm::ui {

HostBridge::HostBridge(HostChannel *channel, QString windowLabel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_label(std::move(windowLabel)) {
    // With no channel there is nothing to connect, and the bridge stays silent.
    if (channel) {
        connect(channel, &HostChannel::eventEmitted, this,
                [this](const QString &target, const QString &event, const QJsonValue &payload) {
                    if (target == m_label)
                        Q_EMIT hostEvent(event, payload);
                });
        connect(channel, &HostChannel::globalShortcutChanged, this,
                [this](const QString &target, int id, bool pressed) {
                    if (target == m_label)
                        Q_EMIT globalShortcut(id, pressed ? QStringLiteral("Pressed")
                                                          : QStringLiteral("Released"));
                });
    }
}

// The arguments are taken by value so that they live in the coroutine's frame and not in a
// caller's temporaries. The channel is not touched again after the wait, as it may be gone by
// then.
QCoro::Task<QJsonValue> HostBridge::invoke(QString command, QJsonObject args) {
    if (!m_channel)
        throw Failure(QStringLiteral("HOST_UNAVAILABLE"));
    const CommandResult result = co_await m_channel->invoke(m_label, std::move(command), std::move(args));
    if (!result.ok)
        throw Failure(result.error);
    co_return result.value;
}

int HostBridge::registerGlobalShortcut(const QString &keys) {
    if (!m_channel)
        throw Failure(QStringLiteral("HOST_UNAVAILABLE"));
    return m_channel->registerGlobalShortcut(m_label, keys);
}

void HostBridge::unregisterGlobalShortcut(int id) {
    if (m_channel)
        m_channel->unregisterGlobalShortcut(m_label, id);
}

} // namespace quolm::ui
