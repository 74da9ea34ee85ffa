/*
 * Keeps one global shortcut registered with the host while it is wanted and turns its events into
 * pressed and released. registerKey and giveBack own the registration id, and the public setters
 * go through them. Each setter takes a snapshot with shown() first and compares it at the end, so
 * a change of several steps gives at most one changed signal.
 */
#include "ui/voice/PushToTalkHotkey.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"

namespace quolm::ui {

PushToTalkHotkey::PushToTalkHotkey(HostBridge &bridge, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_bridge(&bridge)
    , m_preferences(preferences)
    , m_key(normalise(preferences.value(preferenceKey).value_or(QString()))) {
    connect(&bridge, &HostBridge::globalShortcut, this, &PushToTalkHotkey::shortcutChanged);
}

PushToTalkHotkey::~PushToTalkHotkey() {
    giveBack();
}

const QStringList &PushToTalkHotkey::choices() {
    static const QStringList keys{
        QStringLiteral("F6"),  QStringLiteral("F7"),  QStringLiteral("F8"),  QStringLiteral("F9"),
        QStringLiteral("F10"), QStringLiteral("F11"), QStringLiteral("F12"),
    };
    return keys;
}

// Only exact names from choices() pass: "F9" stays, while "f9", "F5" or an empty value becomes F8.
QString PushToTalkHotkey::normalise(const QString &stored) {
    return choices().contains(stored) ? stored : QStringLiteral("F8");
}

void PushToTalkHotkey::setWanted(bool wanted) {
    if (m_wanted == wanted)
        return;
    const Shown before = shown();
    m_wanted = wanted;
    if (wanted) {
        registerKey();
    } else {
        giveBack();
        // A failure to register no longer matters once the key is not wanted.
        m_error.clear();
    }
    notifyFrom(before);
}

void PushToTalkHotkey::setKey(const QString &key) {
    if (key == m_key || !choices().contains(key))
        return;
    const Shown before = shown();
    // The old key's release never comes once it is given back: a talk
    // under it ends here.
    const bool wasHeld = m_held;
    giveBack();
    m_key = key;
    // Sent after m_key has changed, so a listener already sees the new key.
    if (wasHeld)
        Q_EMIT released();
    if (m_wanted)
        registerKey();
    notifyFrom(before);
}

void PushToTalkHotkey::stop() {
    const Shown before = shown();
    giveBack();
    // From now on registerKey returns at once, even if the key is wanted or changed later.
    m_stopped = true;
    notifyFrom(before);
}

PushToTalkHotkey::Shown PushToTalkHotkey::shown() const {
    return {m_key, registered(), m_error};
}

void PushToTalkHotkey::notifyFrom(const Shown &before) {
    // Moving from F8 to F9 gives one signal, although the registration is dropped and taken again
    // in between.
    if (shown() != before)
        Q_EMIT changed();
}

void PushToTalkHotkey::registerKey() {
    if (m_stopped || !m_bridge || !m_bridge->insideHost())
        return;
    // Saved before the attempt, so the choice is kept even if registering fails.
    m_preferences.setValue(preferenceKey, m_key);
    try {
        m_id = m_bridge->registerGlobalShortcut(m_key);
        m_error.clear();
    } catch (...) {
        // No id means nothing to give back later; the code stays in m_error until a registration
        // succeeds or the key is no longer wanted.
        m_id.reset();
        m_error = currentFailureCode();
    }
}

void PushToTalkHotkey::giveBack() {
    m_held = false;
    if (!m_id)
        return;
    const int id = *m_id;
    // Cleared before the call to the host, so a late event for the old id no longer matches in
    // shortcutChanged.
    m_id.reset();
    if (!m_bridge)
        return;
    // The service may have gone with the shell; there is nothing to undo
    // then.
    try {
        m_bridge->unregisterGlobalShortcut(id);
    } catch (...) {
    }
}

void PushToTalkHotkey::shortcutChanged(int id, const QString &state) {
    // Ignores events for other shortcuts and for an id already given back.
    if (!m_id || id != *m_id)
        return;
    if (state == QLatin1String("Pressed")) {
        m_held = true;
        Q_EMIT pressed();
    } else if (state == QLatin1String("Released")) {
        m_held = false;
        Q_EMIT released();
    }
}

} // namespace quolm::ui
