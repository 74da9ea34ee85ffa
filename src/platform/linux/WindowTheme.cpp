#include "platform/WindowTheme.h"

#include <QPalette>
#include <QWidget>

namespace quolm::platform {

void applyDarkWindowTheme(QWidget &window) {
    // X11 and Wayland decorations follow the desktop theme; what the window
    // itself draws is kept dark.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x0E, 0x10, 0x14));
    palette.setColor(QPalette::WindowText, QColor(0xE9, 0xEC, 0xF1));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x23, 0x2C));
    palette.setColor(QPalette::Text, QColor(0xE9, 0xEC, 0xF1));
    palette.setColor(QPalette::Button, QColor(0x1E, 0x23, 0x2C));
    palette.setColor(QPalette::ButtonText, QColor(0xE9, 0xEC, 0xF1));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

} // namespace quolm::platform
