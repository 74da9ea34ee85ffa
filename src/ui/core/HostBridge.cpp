#include "ui/core/HostBridge.h"

#include "common/Failure.h"

namespace quolm::ui {

HostBridge::HostBridge(HostChannel *channel, QString windowLabel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_label(std::move(windowLabel)) {
    if (channel) {
        connect(channel, &HostChannel::eventEmitted, this,
                [this](const QString &target, const QString &event, const QJsonValue &payload) {
                    if (target == m_label)
                        Q_EMIT hostEvent(event, payload);
                });
    }
}

QCoro::Task<QJsonValue> HostBridge::invoke(QString command, QJsonObject args) {
    if (!m_channel)
        throw Failure(QStringLiteral("HOST_UNAVAILABLE"));
    const CommandResult result = co_await m_channel->invoke(m_label, std::move(command), std::move(args));
    if (!result.ok)
        throw Failure(result.error);
    co_return result.value;
}

} // namespace quolm::ui
