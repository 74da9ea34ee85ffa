#pragma once

#include <Qt>

#include <optional>

namespace quolm::platform::win {

// The virtual-key code of a key a combination can name, none for another.
std::optional<unsigned> virtualKey(Qt::Key key);
// The modifier a virtual key is, left and right forms alike; none for a key
// that is not one.
std::optional<Qt::KeyboardModifier> modifierOf(unsigned virtualKey);

} // namespace quolm::platform::win
