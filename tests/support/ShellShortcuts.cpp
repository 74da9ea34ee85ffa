#include "support/ShellShortcuts.h"

#include "common/Failure.h"

namespace quolm::test {

QCoro::Task<CommandResult> ShellShortcuts::invoke(QString, QString name, QJsonObject) {
    co_return CommandResult::failure(QStringLiteral("command %1 not found").arg(name));
}

int ShellShortcuts::registerGlobalShortcut(const QString &callerLabel, const QString &keys) {
    calls.append(QStringLiteral("register %1 %2").arg(callerLabel, keys));
    if (refusal)
        throw Failure(*refusal);
    const int id = m_nextId++;
    held.insert(id, keys);
    return id;
}

void ShellShortcuts::unregisterGlobalShortcut(const QString &callerLabel, int id) {
    calls.append(QStringLiteral("unregister %1 %2").arg(callerLabel).arg(id));
    held.remove(id);
    if (unregisterFails)
        throw Failure(QStringLiteral("the shell is gone"));
}

void ShellShortcuts::key(int id, bool pressed, const QString &label) {
    Q_EMIT globalShortcutChanged(label, id, pressed);
}

} // namespace quolm::test
