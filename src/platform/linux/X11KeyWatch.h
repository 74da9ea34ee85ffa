#pragma once

#include "platform/GlobalShortcuts.h"

#include <map>
#include <memory>
#include <set>

struct _XDisplay;
class QSocketNotifier;

namespace quolm::platform {

// Key combinations watched on an X11 desktop without taking them from
// anyone: the push-to-talk key. A key grab would hand the whole keyboard to
// this application for as long as the key is held, so a player holding the
// talk key could not move; instead this reads the X server's raw key events
// (XInput 2), which every client may see while the focused window, the
// game, still receives every key, the watched one included.
//
// Raw events carry no modifier state: the modifiers of a combination are
// the modifier keys held at the moment its key goes down, as this watcher
// saw them go down. The connection is its own and opens with the first
// registration; on a desktop without X11 or without XInput 2 every
// registration fails.
class X11KeyWatch final : public GlobalShortcuts {
    Q_OBJECT
public:
    explicit X11KeyWatch(QObject *parent = nullptr);
    ~X11KeyWatch() override;

    using GlobalShortcuts::registerShortcut;
    int registerShortcut(const ShortcutKeys &keys) override;
    void unregisterShortcut(int id) override;

private:
    struct Registration {
        ShortcutKeys keys;
        unsigned keycode = 0;
        unsigned modifiers = 0;
        bool held = false;
    };

    void connectToDisplay();
    void readModifierMap();
    void mappingChanged();
    void readEvents();
    void keyPressed(unsigned keycode);
    void keyReleased(unsigned keycode);
    unsigned heldModifiers() const;

    _XDisplay *m_display = nullptr;
    int m_inputOpcode = 0;
    std::unique_ptr<QSocketNotifier> m_events;
    // Modifier bit of each modifier key, from the server's modifier map.
    std::map<unsigned, unsigned> m_modifierKeys;
    // Keys down now: a press of one of them is the keyboard's auto-repeat.
    std::set<unsigned> m_down;
    std::map<int, Registration> m_registrations;
    int m_nextId = 1;
};

} // namespace quolm::platform
