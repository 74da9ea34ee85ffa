/*
 * Narrows a HostBridge to a fixed list of commands and one event. Calls go through invoke, which
 * checks the list before forwarding; host events come back through a filter that passes on the
 * state event alone.
 */
#include "ui/voice/OverlayBridge.h"

#include "common/Failure.h"

#include <QStringList>

namespace quolm::ui {
namespace {

// Matched as whole, case-sensitive names; a new overlay command has to be added here before invoke
// lets it through.
const QStringList overlayCommands{
    QStringLiteral("voice_overlay_get"),  QStringLiteral("voice_overlay_publish"),
    QStringLiteral("voice_overlay_open"), QStringLiteral("voice_overlay_normal"),
    QStringLiteral("voice_overlay_hide"), QStringLiteral("voice_overlay_game"),
};

const QString overlayStateEvent = QStringLiteral("quolm-voice-overlay-state");

} // namespace

OverlayBridge::OverlayBridge(HostChannel *channel, QString windowLabel, QObject *parent)
    : QObject(parent)
    , m_host(channel, std::move(windowLabel))
    , m_channel(channel) {
    connect(&m_host, &HostBridge::hostEvent, this, [this](const QString &event, const QJsonValue &payload) {
        if (event == overlayStateEvent)
            Q_EMIT overlayStateChanged(payload);
    });
}

bool OverlayBridge::allows(const QString &command) {
    return overlayCommands.contains(command);
}

// Arguments are taken by value so that they live in the coroutine across the suspension. The
// refusal is raised where the task is awaited, not at the call itself.
QCoro::Task<QJsonValue> OverlayBridge::invoke(QString command, QJsonObject args) {
    if (!allows(command))
        throw Failure(QStringLiteral("COMMAND_NOT_ALLOWED"));
    co_return co_await m_host.invoke(std::move(command), std::move(args));
}

void OverlayBridge::startDragging() {
    // Does nothing once the channel is gone.
    if (m_channel)
        m_channel->requestWindowDrag(m_host.windowLabel());
}

} // namespace quolm::ui
