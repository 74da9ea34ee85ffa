#pragma once

class QWidget;

namespace quolm::platform {

// Gives a top-level window the dark window theme whatever the desktop's
// setting: dark title bar where the system draws one, dark palette always.
void applyDarkWindowTheme(QWidget &window);

} // namespace quolm::platform
