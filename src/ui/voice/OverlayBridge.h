#pragma once

#include "common/HostChannel.h"
#include "ui/core/HostBridge.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace quolm::ui {

// What an overlay window's UI layer may ask of the Host, and nothing more:
// the overlay commands, the overlay state event, and dragging its own window.
// Every other command is refused here with "COMMAND_NOT_ALLOWED" and never
// reaches the Host.
class OverlayBridge final : public QObject {
    Q_OBJECT
public:
    OverlayBridge(HostChannel *channel, QString windowLabel, QObject *parent = nullptr);

    const QString &windowLabel() const { return m_host.windowLabel(); }
    static bool allows(const QString &command);

    // Answers the command's JSON result or raises a Failure with its error.
    QCoro::Task<QJsonValue> invoke(QString command, QJsonObject args = {});
    // Lets the user move this window with the pointer button that is down.
    void startDragging();

Q_SIGNALS:
    void overlayStateChanged(const QJsonValue &state);

private:
    HostBridge m_host;
    QPointer<HostChannel> m_channel;
};

} // namespace quolm::ui
