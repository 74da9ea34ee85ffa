/*
 * Ties one global key combination to a callback. install picks the combination for an identifier,
 * registers it and publishes its display form through the overlay state; pressed then runs the
 * callback for that registration alone.
 */
#include "native/voice_overlay/RecoveryShortcut.h"

#include "common/Detached.h"
#include "native/voice_overlay/OverlayState.h"
#include "platform/GlobalShortcuts.h"

namespace quolm::overlay {

RecoveryShortcut::RecoveryShortcut(platform::GlobalShortcuts &service, OverlayState &state,
                                   std::function<void()> onPressed, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_state(state)
    , m_onPressed(std::move(onPressed)) {
    // Only the press counts: the way back must not wait for the key to be
    // let go.
    connect(&m_service, &platform::GlobalShortcuts::pressed, this, &RecoveryShortcut::pressed);
}

QString RecoveryShortcut::shortcutFor(const QString &identifier) {
    if (identifier == QLatin1String("com.ruruzovided.ops"))
        return QStringLiteral("Control+Shift+F9");
    if (identifier == QLatin1String("com.ruruzovided.admin"))
        return QStringLiteral("Control+Shift+F8");
    // Any identifier not matched above gets this combination, including an empty one.
    return QStringLiteral("Control+Shift+F10");
}

QString RecoveryShortcut::displayForm(const QString &shortcut) {
    return QString(shortcut).replace(QLatin1String("Control"), QLatin1String("Ctrl"));
}

void RecoveryShortcut::install(const QString &identifier) {
    const QString shortcut = shortcutFor(identifier);
    // Registration comes first: if it throws, neither the stored id nor the state's shortcut has
    // changed.
    const int id = m_service.registerShortcut(shortcut);
    m_registration = id;
    m_state.change([&shortcut](OverlaySnapshot &fields) { fields.shortcut = displayForm(shortcut); });
}

void RecoveryShortcut::pressed(int id) {
    // The signal carries the id of the shortcut pressed, so others are ignored. Before install the
    // optional is empty and equals no id.
    if (id == m_registration)
        runGuarded(m_onPressed, [](const QString &) {});
}

} // namespace quolm::overlay
