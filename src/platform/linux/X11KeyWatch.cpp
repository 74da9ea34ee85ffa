#include "platform/linux/X11KeyWatch.h"

#include "common/Failure.h"
#include "platform/linux/X11Keys.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <vector>

namespace quolm::platform {

X11KeyWatch::X11KeyWatch(QObject *parent)
    : GlobalShortcuts(parent) {}

X11KeyWatch::~X11KeyWatch() {
    if (!m_display)
        return;
    m_events.reset();
    XCloseDisplay(m_display);
}

void X11KeyWatch::connectToDisplay() {
    if (m_display)
        return;
    Display *display = x11::openOwnDisplay();
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // Announcing 2.2 matters: a server delivers raw events to a client of
    // XInput 2.1 or later even while another client grabs the keyboard, as
    // games often do; 2.0 clients lose them then.
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        throw Failure(QStringLiteral("Global shortcuts are not available: the X server has no XInput 2"));
    }
    m_display = display;
    m_inputOpcode = opcode;
    readModifierMap();

    // The master keyboards only: each key then arrives once, whichever of
    // the physical keyboards behind them it was typed on.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof(bits)), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XSync(m_display, False);
    m_events = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_events.get(), &QSocketNotifier::activated, this, &X11KeyWatch::readEvents);
}

void X11KeyWatch::readModifierMap() {
    m_modifierKeys.clear();
    XModifierKeymap *map = XGetModifierMapping(m_display);
    for (int modifier = 0; modifier < 8; ++modifier) {
        const unsigned bit = 1u << modifier;
        if ((bit & x11::combinationMask()) == 0)
            continue;
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            if (keycode != 0)
                m_modifierKeys[keycode] |= bit;
        }
    }
    XFreeModifiermap(map);
}

int X11KeyWatch::registerShortcut(const ShortcutKeys &keys) {
    connectToDisplay();
    const std::optional<unsigned long> keySym = x11::keySym(keys.key);
    const unsigned keycode = keySym ? XKeysymToKeycode(m_display, *keySym) : 0;
    if (keycode == 0)
        throw Failure(QStringLiteral("%1 is not on this keyboard").arg(keys.toText()));
    const unsigned modifiers = x11::modifierMask(keys.modifiers);
    for (const auto &[id, registration] : m_registrations) {
        if (registration.keycode == keycode && registration.modifiers == modifiers)
            throw Failure(QStringLiteral("%1 is already registered").arg(keys.toText()));
    }
    const int id = m_nextId++;
    m_registrations.emplace(id, Registration{keys, keycode, modifiers});
    // Waiting for the server's answers while connecting may have read key
    // events off the connection, where the socket notifier no longer sees
    // them.
    QMetaObject::invokeMethod(this, &X11KeyWatch::readEvents, Qt::QueuedConnection);
    return id;
}

void X11KeyWatch::unregisterShortcut(int id) {
    // Nothing was taken from the server: forgetting the key is enough.
    m_registrations.erase(id);
}

void X11KeyWatch::mappingChanged() {
    readModifierMap();
    for (auto &[id, registration] : m_registrations) {
        const std::optional<unsigned long> keySym = x11::keySym(registration.keys.key);
        registration.keycode = keySym ? XKeysymToKeycode(m_display, *keySym) : 0;
    }
}

void X11KeyWatch::readEvents() {
    while (m_display && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            mappingChanged();
            continue;
        }
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_inputOpcode ||
            !XGetEventData(m_display, cookie))
            continue;
        const int type = cookie->evtype;
        const unsigned keycode = unsigned(static_cast<const XIRawEvent *>(cookie->data)->detail);
        XFreeEventData(m_display, cookie);
        if (type == XI_RawKeyPress)
            keyPressed(keycode);
        else if (type == XI_RawKeyRelease)
            keyReleased(keycode);
    }
}

unsigned X11KeyWatch::heldModifiers() const {
    unsigned mask = 0;
    for (const unsigned keycode : m_down) {
        const auto found = m_modifierKeys.find(keycode);
        if (found != m_modifierKeys.end())
            mask |= found->second;
    }
    return mask;
}

void X11KeyWatch::keyPressed(unsigned keycode) {
    // A press of a key already down is its auto-repeat.
    if (m_down.contains(keycode))
        return;
    const unsigned modifiers = heldModifiers();
    m_down.insert(keycode);
    std::vector<int> pressedIds;
    for (auto &[id, registration] : m_registrations) {
        if (registration.keycode == keycode && registration.modifiers == modifiers && !registration.held) {
            registration.held = true;
            pressedIds.push_back(id);
        }
    }
    // A receiver may unregister; the map is no longer walked here.
    for (const int id : pressedIds)
        Q_EMIT pressed(id);
}

void X11KeyWatch::keyReleased(unsigned keycode) {
    m_down.erase(keycode);
    // The modifiers may already be up by the time the key is released: the
    // key alone ends the hold.
    std::vector<int> releasedIds;
    for (auto &[id, registration] : m_registrations) {
        if (registration.keycode == keycode && registration.held) {
            registration.held = false;
            releasedIds.push_back(id);
        }
    }
    for (const int id : releasedIds)
        Q_EMIT released(id);
}

} // namespace quolm::platform
