#pragma once

#include <Qt>

#include <optional>

namespace quolm::platform::x11 {

// The modifier bits a combination is made of (Shift, Control, Mod1 for Alt,
// Mod4 for Super); every other bit of a key state (lock keys, mouse buttons)
// is ignored when matching.
unsigned combinationMask();
unsigned modifierMask(Qt::KeyboardModifiers modifiers);
// The key's symbol (an X KeySym), none for a key no combination can name.
std::optional<unsigned long> keySym(Qt::Key key);

} // namespace quolm::platform::x11
