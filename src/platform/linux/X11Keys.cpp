/*
 * Translates Qt keys and modifiers into X11's terms and opens the separate connection they are
 * used on. The key grabs and the raw-event watch both build a registration from keySym() and
 * modifierMask(), then match only the bits in combinationMask(). The translations keep no state
 * and need no connection.
 */
#include "platform/linux/X11Keys.h"

#include "common/Failure.h"

#include <QGuiApplication>
#include <X11/Xlib.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace quolm::platform::x11 {

_XDisplay *openOwnDisplay() {
    // Only an X client sees the keys of other windows; under Wayland an X
    // server may exist, but the desktop never hands it the keys of native
    // windows.
    const bool x11Session = QGuiApplication::platformName() == QLatin1String("xcb");
    auto *x11 = x11Session ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        throw Failure(
            QStringLiteral("Global shortcuts are not available: this desktop is not an X11 session"));
    // Naming the toolkit's own display makes both connections reach the same server; with nullptr
    // Xlib falls back to the DISPLAY variable.
    Display *display = XOpenDisplay(x11->display() ? DisplayString(x11->display()) : nullptr);
    if (!display)
        throw Failure(QStringLiteral("Global shortcuts are not available: the X server cannot be reached"));
    return display;
}

unsigned combinationMask() {
    return ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
}

unsigned modifierMask(Qt::KeyboardModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= ShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= ControlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= Mod1Mask;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= Mod4Mask;
    return mask;
}

std::optional<unsigned long> keySym(Qt::Key key) {
    // Both enumerations number these keys consecutively, so the offset carries over: Key_F5 is
    // Key_F1 + 4 and gives XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    // Letters give the unshifted symbol, Key_C becoming XK_c; Shift travels in the modifier mask.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key == Qt::Key_Space)
        return XK_space;
    return std::nullopt;
}

} // namespace quolm::platform::x11
