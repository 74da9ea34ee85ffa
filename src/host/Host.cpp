#include "host/Host.h"

#include "common/Detached.h"
#include "host/HostWindow.h"
#include "host/ShellCommands.h"
#include "host/TrayController.h"
#include "host/WindowEventHandler.h"
#include "platform/NotificationService.h"
#include "platform/WindowTheme.h"

#include <QFileInfo>

namespace quolm::host {

Host::Host(ApplicationContext context, HostPlatform platform, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_platform(std::move(platform)) {
    Q_ASSERT(m_platform.trayAvailable && m_platform.exitProcess);
    registerShellCommands(m_commands, m_background);
    m_windowEvents =
        std::make_unique<WindowEventHandler>(m_background, m_platform.trayAvailable, m_platform.exitProcess);
}

Host::~Host() {
    // The main window's destruction would otherwise report an exit from a
    // Host that no longer exists.
    if (m_mainWindow) {
        m_mainWindow->disconnect(m_windowEvents.get());
        delete m_mainWindow.data();
    }
}

HostWindow *Host::mainWindow() const {
    return m_mainWindow.data();
}

void Host::start(const UiLoader &loadUi) {
    auto *window = new HostWindow(HostWindow::mainWindowSpec(m_context.config().productName));
    m_mainWindow = window;
    m_windowEvents->watch(*window);
    loadUi(*window, m_commands);
    window->show();
    setUp();
}

void Host::setUp() {
    if (m_mainWindow)
        platform::applyDarkWindowTheme(*m_mainWindow);
    postSmokeNotification();
    m_tray =
        std::make_unique<TrayController>(m_context.config().productName, TrayController::Actions{
                                                                             [this] { showMainWindow(); },
                                                                             [this] { exitProcess(0); },
                                                                         });
}

void Host::postSmokeNotification() {
    if (!m_platform.notifications || !QFileInfo::exists(m_context.config().notificationSmokeFlagPath))
        return;
    // A developer check only: a failure to post changes nothing.
    runDetached(m_platform.notifications->post(QStringLiteral("Quolm Raruri notification smoke test"),
                                               QStringLiteral("Windows notification registration check")),
                [](const QString &) {});
}

void Host::showMainWindow() {
    HostWindow *window = m_mainWindow.data();
    if (!window)
        return;
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace quolm::host
