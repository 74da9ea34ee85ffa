#include "platform/linux/X11Keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace quolm::platform::x11 {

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
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key == Qt::Key_Space)
        return XK_space;
    return std::nullopt;
}

} // namespace quolm::platform::x11
