/*
 * Translates between Qt's keys and Windows virtual-key codes with two stateless lookups: one for
 * the main key of a combination, one for recognising modifiers among pressed keys.
 */
#include "platform/windows/WinKeys.h"

#include <windows.h>

namespace quolm::platform::win {

std::optional<unsigned> virtualKey(Qt::Key key) {
    // Both ranges run without gaps, so F5 becomes VK_F1 + 4, which is VK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return unsigned(VK_F1 + (key - Qt::Key_F1));
    // Letters and digits are their own upper-case ASCII codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return unsigned(key);
    if (key == Qt::Key_Space)
        return unsigned(VK_SPACE);
    // Callers that register shortcuts turn this into a Failure.
    return std::nullopt;
}

std::optional<Qt::KeyboardModifier> modifierOf(unsigned virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        return Qt::ShiftModifier;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return Qt::ControlModifier;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return Qt::AltModifier;
    case VK_LWIN:
    case VK_RWIN:
        return Qt::MetaModifier;
    default:
        return std::nullopt;
    }
}

} // namespace quolm::platform::win
