#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quolm::platform {
class GlobalShortcuts;
}

namespace quolm::overlay {

class OverlayState;

// The global key combination that brings the overlay back from game mode
// when its controls are out of reach. Each edition of the client has its own,
// so that editions running side by side do not take each other's keys.
class RecoveryShortcut final : public QObject {
    Q_OBJECT
public:
    RecoveryShortcut(platform::GlobalShortcuts &service, OverlayState &state, std::function<void()> onPressed,
                     QObject *parent = nullptr);

    // Registers the combination of the edition named by identifier and
    // stores its display form in the overlay state. Raises the service's
    // Failure; the state then keeps no shortcut.
    void install(const QString &identifier);

    // "Control+Shift+F10" for this client.
    static QString shortcutFor(const QString &identifier);
    // What the overlay shows: "Ctrl+Shift+F10".
    static QString displayForm(const QString &shortcut);

private:
    void pressed(int id);

    platform::GlobalShortcuts &m_service;
    OverlayState &m_state;
    std::function<void()> m_onPressed;
    std::optional<int> m_registration;
};

} // namespace quolm::overlay
