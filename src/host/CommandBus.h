#pragma once

#include "common/HostChannel.h"
#include "host/CommandDefinition.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

namespace quolm::host {

class GlobalShortcutService;

// The Host's command table and its dispatch: exact names, argument decoding
// before anything else, the caller check next, then the body. Every failure
// comes back as one error string; nothing a body raises gets past invoke().
class CommandBus final : public HostChannel {
    Q_OBJECT
public:
    using HostChannel::HostChannel;

    // Registering a name twice is a programming error.
    void registerCommand(CommandDefinition definition);
    bool hasCommand(const QString &name) const { return m_commands.contains(name); }

    QCoro::Task<CommandResult> invoke(QString callerLabel, QString name, QJsonObject args) override;

    // Sends a host event to each listed window, in the order given.
    void emitEvent(const QStringList &targetLabels, const QString &event, const QJsonValue &payload);

    // The global-shortcut service the channel offers beside the commands;
    // without one every registration is refused.
    void setGlobalShortcuts(GlobalShortcutService *service);
    int registerGlobalShortcut(const QString &callerLabel, const QString &keys) override;
    void unregisterGlobalShortcut(const QString &callerLabel, int id) override;

private:
    QHash<QString, CommandDefinition> m_commands;
    QPointer<GlobalShortcutService> m_globalShortcuts;
};

// The error texts of the shell's own dispatch failures.
QString missingCommandError(const QString &name);
QString argumentError(const QString &command, const QString &argument, const QString &detail);

} // namespace quolm::host
