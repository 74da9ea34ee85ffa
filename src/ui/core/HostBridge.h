#pragma once

#include "common/HostChannel.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quolm::ui {

// The UI layer's only way into the Host: host commands made on behalf of one
// window, and the host events addressed to that window. Outside the Host
// (started with --no-host) there is no channel and insideHost() is false;
// the UI layer then takes its own fallbacks instead of calling.
class HostBridge final : public QObject {
    Q_OBJECT
public:
    HostBridge(HostChannel *channel, QString windowLabel, QObject *parent = nullptr);

    bool insideHost() const { return !m_channel.isNull(); }
    const QString &windowLabel() const { return m_label; }

    // Answers the command's JSON result or raises a Failure carrying its
    // error string ("HOST_UNAVAILABLE" outside the Host).
    QCoro::Task<QJsonValue> invoke(QString command, QJsonObject args = {});

    // The shell's global-shortcut service, for this window: keys ("F8")
    // that reach it wherever the keyboard focus is. Answers the
    // registration's id or raises a Failure with the service's text
    // ("HOST_UNAVAILABLE" outside the Host); only the main window is served.
    int registerGlobalShortcut(const QString &keys);
    // Gives back one of this window's registrations; nothing outside the
    // Host. No release follows for a key still held.
    void unregisterGlobalShortcut(int id);

Q_SIGNALS:
    void hostEvent(const QString &event, const QJsonValue &payload);
    // A registration of this window: state "Pressed" or "Released".
    void globalShortcut(int id, const QString &state);

private:
    QPointer<HostChannel> m_channel;
    QString m_label;
};

} // namespace quolm::ui
