#include "host/CommandBus.h"

#include "common/Failure.h"
#include "common/JsonType.h"
#include "host/GlobalShortcutService.h"

namespace quolm::host {
namespace {

QString kindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::Boolean:
        return QStringLiteral("a boolean");
    case JsonKind::String:
        return QStringLiteral("a string");
    case JsonKind::Number:
        return QStringLiteral("a number");
    case JsonKind::Object:
        return QStringLiteral("an object");
    case JsonKind::Array:
        return QStringLiteral("an array");
    }
    return {};
}

bool hasKind(const QJsonValue &value, JsonKind kind) {
    switch (kind) {
    case JsonKind::Boolean:
        return value.isBool();
    case JsonKind::String:
        return value.isString();
    case JsonKind::Number:
        return value.isDouble();
    case JsonKind::Object:
        return value.isObject();
    case JsonKind::Array:
        return value.isArray();
    }
    return false;
}

// Answers the decoding error of the first argument that does not fit, or an
// empty string when all of them do. Only listed members are passed on.
QString decodeArguments(const CommandDefinition &command, const QJsonObject &given, QJsonObject &decoded) {
    for (const ArgumentSpec &argument : command.arguments) {
        const QJsonValue value = given.value(argument.name);
        if (value.isUndefined() || value.isNull()) {
            if (argument.optional)
                continue;
            if (value.isUndefined())
                return argumentError(command.name, argument.name,
                                     QStringLiteral("missing required key %1").arg(argument.name));
        }
        if (!hasKind(value, argument.kind))
            return argumentError(command.name, argument.name,
                                 QStringLiteral("invalid type: %1, expected %2")
                                     .arg(jsonTypeName(value), kindName(argument.kind)));
        if (argument.decode) {
            const QString problem = argument.decode(value);
            if (!problem.isEmpty())
                return argumentError(command.name, argument.name, problem);
        }
        decoded.insert(argument.name, value);
    }
    return {};
}

} // namespace

QString missingCommandError(const QString &name) {
    return QStringLiteral("command %1 not found").arg(name);
}

QString argumentError(const QString &command, const QString &argument, const QString &detail) {
    return QStringLiteral("invalid args `%1` for command `%2`: %3").arg(argument, command, detail);
}

void CommandBus::registerCommand(CommandDefinition definition) {
    Q_ASSERT(!m_commands.contains(definition.name));
    Q_ASSERT(definition.body);
    const QString name = definition.name;
    m_commands.insert(name, std::move(definition));
}

QCoro::Task<CommandResult> CommandBus::invoke(QString callerLabel, QString name, QJsonObject args) {
    const auto found = m_commands.constFind(name);
    if (found == m_commands.constEnd())
        co_return CommandResult::failure(missingCommandError(name));
    // A copy: the call may outlive a later change of the table.
    const CommandDefinition command = found.value();

    CommandCall call{callerLabel, {}};
    const QString decodingError = decodeArguments(command, args, call.args);
    if (!decodingError.isEmpty())
        co_return CommandResult::failure(decodingError);

    if (!command.callers.accepts(callerLabel))
        co_return CommandResult::failure(command.callers.error);

    try {
        QJsonValue value = co_await command.body(std::move(call));
        co_return CommandResult::success(std::move(value));
    } catch (...) {
        const QString code = currentFailureCode();
        co_return CommandResult::failure(code);
    }
}

void CommandBus::emitEvent(const QStringList &targetLabels, const QString &event, const QJsonValue &payload) {
    for (const QString &label : targetLabels)
        Q_EMIT eventEmitted(label, event, payload);
}

void CommandBus::setGlobalShortcuts(GlobalShortcutService *service) {
    if (m_globalShortcuts)
        m_globalShortcuts->disconnect(this);
    m_globalShortcuts = service;
    if (service)
        connect(service, &GlobalShortcutService::changed, this, &HostChannel::globalShortcutChanged);
}

int CommandBus::registerGlobalShortcut(const QString &callerLabel, const QString &keys) {
    if (!m_globalShortcuts)
        return HostChannel::registerGlobalShortcut(callerLabel, keys);
    return m_globalShortcuts->registerShortcut(callerLabel, keys);
}

void CommandBus::unregisterGlobalShortcut(const QString &callerLabel, int id) {
    if (m_globalShortcuts)
        m_globalShortcuts->unregisterShortcut(callerLabel, id);
}

} // namespace quolm::host
