#pragma once

#include <Qt>

#include <optional>

struct _XDisplay;

namespace quolm::platform::x11 {

// A connection of its own to the application's X server, for watching or
// grabbing keys apart from the toolkit's. Raises a Failure with a sentence
// for the person when this desktop is not an X11 session or the server
// cannot be reached.
_XDisplay *openOwnDisplay();

// The modifier bits a combination is made of (Shift, Control, Mod1 for Alt,
// Mod4 for Super); every other bit of a key state (lock keys, mouse buttons)
// is ignored when matching.
unsigned combinationMask();
unsigned modifierMask(Qt::KeyboardModifiers modifiers);
// The key's symbol (an X KeySym), none for a key no combination can name.
std::optional<unsigned long> keySym(Qt::Key key);

} // namespace quolm::platform::x11
