#include "host/WindowEventHandler.h"

#include "common/Detached.h"
#include "common/WindowLabels.h"
#include "host/BackgroundState.h"
#include "host/HostWindow.h"

#include <QCloseEvent>

namespace quolm::host {

WindowEventHandler::WindowEventHandler(const BackgroundState &background, TrayAvailable trayAvailable,
                                       ExitProcess exitProcess, QObject *parent)
    : QObject(parent)
    , m_background(background)
    , m_trayAvailable(std::move(trayAvailable))
    , m_exitProcess(std::move(exitProcess)) {}

void WindowEventHandler::watch(HostWindow &window) {
    window.installEventFilter(this);
    if (window.label() == labels::main) {
        // An accepted close deletes the main window; its destruction ends
        // the process, whatever else is still open.
        window.setAttribute(Qt::WA_DeleteOnClose);
        connect(&window, &QObject::destroyed, this, [this] { m_exitProcess(0); });
    }
}

bool WindowEventHandler::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Close)
        return false;
    auto *window = qobject_cast<HostWindow *>(watched);
    if (window && (window->label() == labels::voiceCaptions || window->label() == labels::voiceControls)) {
        event->ignore();
        if (m_hideOverlay)
            runGuarded(m_hideOverlay, [](const QString &) {});
        return true;
    }
    if (!window || !m_background.enabled())
        return false;
    event->ignore();
    sendToBackground(*window);
    return true;
}

void WindowEventHandler::sendToBackground(HostWindow &window) {
    // Without a notification area a hidden window could never be brought
    // back, so it is minimised instead.
    if (m_trayAvailable())
        window.hide();
    else
        window.showMinimized();
}

} // namespace quolm::host
