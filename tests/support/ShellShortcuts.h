#pragma once

#include "common/HostChannel.h"
#include "common/WindowLabels.h"

#include <QMap>
#include <QStringList>

#include <optional>

namespace quolm::test {

// The shell's global-shortcut service: registrations by label, a refusal on
// demand, and key events sent as the Host sends them.
class ShellShortcuts final : public HostChannel {
    Q_OBJECT
public:
    QCoro::Task<CommandResult> invoke(QString, QString name, QJsonObject) override;
    int registerGlobalShortcut(const QString &callerLabel, const QString &keys) override;
    void unregisterGlobalShortcut(const QString &callerLabel, int id) override;
    void key(int id, bool pressed, const QString &label = labels::main);
    int idOf(const QString &keys) const { return held.key(keys, -1); }

    QStringList calls;
    QMap<int, QString> held;
    std::optional<QString> refusal;
    bool unregisterFails = false;

private:
    // Not 1: an id the hotkey made up itself would not pass for the
    // service's.
    int m_nextId = 41;
};

} // namespace quolm::test
