#pragma once

#include "platform/GlobalShortcuts.h"

#include <map>
#include <memory>

struct _XDisplay;
class QSocketNotifier;

namespace quolm::platform {

// Global shortcuts on an X11 desktop: a passive key grab on the root window
// for each combination, over a connection of its own so that the grabs and
// their errors never mix with the toolkit's. The connection opens with the
// first registration; on any other desktop (Wayland, offscreen) every
// registration fails.
//
// While a grabbed key is held the X server hands the whole keyboard to this
// connection, until that key is released.
class X11GlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT
public:
    explicit X11GlobalShortcuts(QObject *parent = nullptr);
    ~X11GlobalShortcuts() override;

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
    void grab(const ShortcutKeys &keys, unsigned keycode, unsigned modifiers);
    void ungrab(unsigned keycode, unsigned modifiers);
    void readEvents();
    void keyPressed(unsigned keycode, unsigned state);
    void keyReleased(unsigned keycode);

    _XDisplay *m_display = nullptr;
    unsigned long m_root = 0;
    unsigned m_numLockMask = 0;
    std::unique_ptr<QSocketNotifier> m_events;
    std::map<int, Registration> m_registrations;
    int m_nextId = 1;
};

} // namespace quolm::platform
