/*
 * Gives a top-level window a dark title bar through the window manager and a dark background with
 * light text through its palette.
 */
#include "platform/WindowTheme.h"

#include <QPalette>
#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace quolm::platform {

void applyDarkWindowTheme(QWidget &window) {
    // DWMWA_USE_IMMERSIVE_DARK_MODE; older Windows 10 builds ignore it.
    const BOOL dark = TRUE;
    // winId() creates the native window if there is none yet, so the window need not be shown
    // first.
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), 20, &dark, sizeof dark);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x0E, 0x10, 0x14));
    palette.setColor(QPalette::WindowText, QColor(0xE9, 0xEC, 0xF1));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

} // namespace quolm::platform
