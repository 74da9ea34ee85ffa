#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

namespace quolm::platform {
class GlobalShortcuts;
}

namespace quolm::host {

// The shell's global-shortcut service as the UI layer reaches it through the
// host channel: the main window registers key combinations, each window's
// presses and releases go to that window alone, and a window gives back only
// what it registered. It runs on keys watched without a grab (the focused
// game keeps every key), a platform object of its own: the recovery
// shortcut's grab lives on another and stays out of the UI layer's reach.
class GlobalShortcutService final : public QObject {
    Q_OBJECT
public:
    // keys: the platform's key watcher; none on a desktop without one, and
    // every registration is then refused.
    explicit GlobalShortcutService(platform::GlobalShortcuts *keys, QObject *parent = nullptr);
    // Gives back every registration still held: the shell ends.
    ~GlobalShortcutService() override;

    // Raises "MAIN_WINDOW_REQUIRED" for any other caller,
    // "GLOBAL_SHORTCUTS_UNAVAILABLE" without a watcher, else the watcher's
    // own sentence (a key that is no combination, one already registered).
    int registerShortcut(const QString &callerLabel, const QString &keys);
    // Ignores an id the caller did not register.
    void unregisterShortcut(const QString &callerLabel, int id);

Q_SIGNALS:
    void changed(const QString &targetLabel, int id, bool pressed);

private:
    void keyChanged(int id, bool pressed);

    QPointer<platform::GlobalShortcuts> m_keys;
    // The label that registered each id.
    std::map<int, QString> m_owners;
};

} // namespace quolm::host
