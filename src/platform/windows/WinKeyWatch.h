#pragma once

#include "platform/GlobalShortcuts.h"

#include <map>
#include <set>

namespace quolm::platform {

// Key combinations watched on Windows without taking them from anyone: the
// push-to-talk key. A system hot key would swallow the key, so the game
// would never see it; instead a low-level keyboard hook looks at every key
// on its way and always passes it on to the focused window.
//
// The hook runs on the GUI thread's message loop and must answer at once
// (the system drops a hook that keeps it waiting), so it only posts the key
// to this object. It is installed with the first registration and removed
// with the last; one watcher per process.
class WinKeyWatch final : public GlobalShortcuts {
    Q_OBJECT
public:
    explicit WinKeyWatch(QObject *parent = nullptr);
    ~WinKeyWatch() override;

    using GlobalShortcuts::registerShortcut;
    int registerShortcut(const ShortcutKeys &keys) override;
    void unregisterShortcut(int id) override;

private:
    friend struct WinKeyHook;

    struct Registration {
        ShortcutKeys keys;
        unsigned virtualKey = 0;
        bool held = false;
    };

    void startHook();
    void stopHook();
    void keyChanged(unsigned virtualKey, bool down);
    void keyPressed(unsigned virtualKey);
    void keyReleased(unsigned virtualKey);
    Qt::KeyboardModifiers heldModifiers() const;

    void *m_hook = nullptr;
    // Keys down now: a press of one of them is the keyboard's auto-repeat.
    std::set<unsigned> m_down;
    std::map<int, Registration> m_registrations;
    int m_nextId = 1;
};

} // namespace quolm::platform
