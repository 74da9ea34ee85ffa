#pragma once

#include "common/HostChannel.h"
#include "host/CommandDefinition.h"

#include <QHash>
#include <QStringList>

namespace quolm::host {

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

private:
    QHash<QString, CommandDefinition> m_commands;
};

// The error texts of the shell's own dispatch failures.
QString missingCommandError(const QString &name);
QString argumentError(const QString &command, const QString &argument, const QString &detail);

} // namespace quolm::host
