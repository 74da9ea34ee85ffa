#include "platform/linux/X11GlobalShortcuts.h"

#include "common/Failure.h"
#include "platform/linux/X11Keys.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <optional>

namespace quolm::platform {
namespace {

// A grab fails asynchronously: the error arrives through Xlib's one
// process-wide handler. It is swapped in only around a grab and hands errors
// of other connections on to the handler it replaced.
Display *grabbingDisplay = nullptr;
int grabError = 0;
XErrorHandler replacedHandler = nullptr;

int recordGrabError(Display *display, XErrorEvent *event) {
    if (display != grabbingDisplay)
        return replacedHandler ? replacedHandler(display, event) : 0;
    if (grabError == 0)
        grabError = event->error_code;
    return 0;
}

unsigned numLockMask(Display *display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (numLock == 0)
        return 0;
    unsigned mask = 0;
    XModifierKeymap *map = XGetModifierMapping(display);
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

X11GlobalShortcuts::X11GlobalShortcuts(QObject *parent)
    : GlobalShortcuts(parent) {}

X11GlobalShortcuts::~X11GlobalShortcuts() {
    if (!m_display)
        return;
    m_events.reset();
    for (const auto &[id, registration] : m_registrations)
        ungrab(registration.keycode, registration.modifiers);
    XCloseDisplay(m_display);
}

void X11GlobalShortcuts::connectToDisplay() {
    if (m_display)
        return;
    m_display = x11::openOwnDisplay();
    m_root = DefaultRootWindow(m_display);
    m_numLockMask = numLockMask(m_display);
    // With detectable auto-repeat a held key repeats as presses alone; the
    // release check in readEvents covers servers without it.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_display, True, &detectable);
    m_events = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_events.get(), &QSocketNotifier::activated, this, &X11GlobalShortcuts::readEvents);
}

int X11GlobalShortcuts::registerShortcut(const ShortcutKeys &keys) {
    connectToDisplay();
    const std::optional<KeySym> keySym = x11::keySym(keys.key);
    const unsigned keycode = keySym ? XKeysymToKeycode(m_display, *keySym) : 0;
    if (keycode == 0)
        throw Failure(QStringLiteral("%1 is not on this keyboard").arg(keys.toText()));
    const unsigned modifiers = x11::modifierMask(keys.modifiers);
    for (const auto &[id, registration] : m_registrations) {
        if (registration.keycode == keycode && registration.modifiers == modifiers)
            throw Failure(QStringLiteral("%1 is already registered").arg(keys.toText()));
    }
    grab(keys, keycode, modifiers);
    const int id = m_nextId++;
    m_registrations.emplace(id, Registration{keys, keycode, modifiers});
    // Waiting for the grab's answer may have read key events off the
    // connection, where the socket notifier no longer sees them.
    QMetaObject::invokeMethod(this, &X11GlobalShortcuts::readEvents, Qt::QueuedConnection);
    return id;
}

void X11GlobalShortcuts::unregisterShortcut(int id) {
    const auto found = m_registrations.find(id);
    if (found == m_registrations.end())
        return;
    ungrab(found->second.keycode, found->second.modifiers);
    m_registrations.erase(found);
    XFlush(m_display);
}

void X11GlobalShortcuts::grab(const ShortcutKeys &keys, unsigned keycode, unsigned modifiers) {
    // Errors of earlier requests belong to whoever handled them before.
    XSync(m_display, False);
    grabbingDisplay = m_display;
    grabError = 0;
    replacedHandler = XSetErrorHandler(recordGrabError);
    // A grab matches its modifiers exactly, so NumLock and CapsLock being on
    // would hide the combination: grab it under each of their states too.
    const std::array lockStates{0u, unsigned(LockMask), m_numLockMask, m_numLockMask | LockMask};
    for (const unsigned locks : lockStates)
        XGrabKey(m_display, int(keycode), modifiers | locks, m_root, False, GrabModeAsync, GrabModeAsync);
    XSync(m_display, False);
    XSetErrorHandler(replacedHandler);
    grabbingDisplay = nullptr;
    if (grabError == 0)
        return;
    const int error = grabError;
    // Some lock states may have been grabbed before the refusal.
    ungrab(keycode, modifiers);
    XSync(m_display, False);
    if (error == BadAccess)
        throw Failure(QStringLiteral("%1 is already in use by another application").arg(keys.toText()));
    throw Failure(QStringLiteral("%1 cannot be registered (X error %2)").arg(keys.toText()).arg(error));
}

void X11GlobalShortcuts::ungrab(unsigned keycode, unsigned modifiers) {
    // Only this connection's own grabs are released; another client's grab
    // of the same keys stays.
    const std::array lockStates{0u, unsigned(LockMask), m_numLockMask, m_numLockMask | LockMask};
    for (const unsigned locks : lockStates)
        XUngrabKey(m_display, int(keycode), modifiers | locks, m_root);
}

void X11GlobalShortcuts::readEvents() {
    while (m_display && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress) {
            keyPressed(event.xkey.keycode, event.xkey.state);
        } else if (event.type == KeyRelease) {
            // Plain auto-repeat: a release and a press with the same time
            // stand for a key still held.
            if (XEventsQueued(m_display, QueuedAfterReading) > 0) {
                XEvent next;
                XPeekEvent(m_display, &next);
                if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
                    next.xkey.time == event.xkey.time) {
                    XNextEvent(m_display, &next);
                    continue;
                }
            }
            keyReleased(event.xkey.keycode);
        }
    }
}

void X11GlobalShortcuts::keyPressed(unsigned keycode, unsigned state) {
    for (auto &[id, registration] : m_registrations) {
        if (registration.keycode != keycode || registration.modifiers != (state & x11::combinationMask()))
            continue;
        // Presses of a key already held are its auto-repeat.
        if (registration.held)
            return;
        registration.held = true;
        Q_EMIT pressed(id);
        return;
    }
}

void X11GlobalShortcuts::keyReleased(unsigned keycode) {
    // The modifiers may already be up by the time the key is released: the
    // key alone ends the hold.
    for (auto &[id, registration] : m_registrations) {
        if (registration.keycode == keycode && registration.held) {
            registration.held = false;
            Q_EMIT released(id);
            return;
        }
    }
}

} // namespace quolm::platform
