#include "host/GlobalShortcutService.h"

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "platform/GlobalShortcuts.h"

namespace quolm::host {

GlobalShortcutService::GlobalShortcutService(platform::GlobalShortcuts *keys, QObject *parent)
    : QObject(parent)
    , m_keys(keys) {
    if (!keys)
        return;
    connect(keys, &platform::GlobalShortcuts::pressed, this, [this](int id) { keyChanged(id, true); });
    connect(keys, &platform::GlobalShortcuts::released, this, [this](int id) { keyChanged(id, false); });
}

GlobalShortcutService::~GlobalShortcutService() {
    if (!m_keys)
        return;
    for (const auto &[id, owner] : m_owners)
        m_keys->unregisterShortcut(id);
}

int GlobalShortcutService::registerShortcut(const QString &callerLabel, const QString &keys) {
    if (callerLabel != labels::main)
        throw Failure(QStringLiteral("MAIN_WINDOW_REQUIRED"));
    if (!m_keys)
        throw Failure(QStringLiteral("GLOBAL_SHORTCUTS_UNAVAILABLE"));
    const int id = m_keys->registerShortcut(keys);
    m_owners[id] = callerLabel;
    return id;
}

void GlobalShortcutService::unregisterShortcut(const QString &callerLabel, int id) {
    const auto found = m_owners.find(id);
    if (found == m_owners.end() || found->second != callerLabel)
        return;
    m_owners.erase(found);
    if (m_keys)
        m_keys->unregisterShortcut(id);
}

void GlobalShortcutService::keyChanged(int id, bool pressed) {
    // Ids the service did not hand out belong to whoever else registered on
    // the same platform object.
    const auto found = m_owners.find(id);
    if (found == m_owners.end())
        return;
    const QString owner = found->second;
    Q_EMIT changed(owner, id, pressed);
}

} // namespace quolm::host
