#pragma once

namespace quolm::test {

// Asks an X11 window to close the way a window manager's close button does
// (WM_DELETE_WINDOW), so the application runs its own close handling. False
// when the display cannot be opened.
bool requestX11WindowClose(unsigned long window);

} // namespace quolm::test
