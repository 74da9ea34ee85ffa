#pragma once

#include "host/ApplicationContext.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "native/voice_overlay/OverlayState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quolm::platform {
class NotificationService;
}

namespace quolm::host {

class HostWindow;
class TrayController;
class WindowEventHandler;

// The operating-system services the Host is built on, created by the caller
// in this order so that tests can replace any of them.
struct HostPlatform {
    platform::NotificationService *notifications = nullptr;
    std::function<bool()> trayAvailable;
    std::function<void(int status)> exitProcess;
};

// The desktop host: owns the host-wide state, the command set, the main
// window and the tray, and starts the UI layer in the main window.
class Host final : public QObject {
    Q_OBJECT
public:
    // Loads the UI layer into a window, talking to the Host through channel.
    using UiLoader = std::function<void(HostWindow &window, HostChannel &channel)>;

    Host(ApplicationContext context, HostPlatform platform, QObject *parent = nullptr);
    ~Host() override;

    // Creates the main window with the UI layer in it, then runs the set-up
    // step. Raises a Failure when the tray cannot be set up.
    void start(const UiLoader &loadUi);

    // Shows, un-minimises and focuses the main window if there is one.
    void showMainWindow();
    void exitProcess(int status) { m_platform.exitProcess(status); }

    const ApplicationContext &context() const { return m_context; }
    CommandBus &commands() { return m_commands; }
    BackgroundState &background() { return m_background; }
    overlay::OverlayState &overlayState() { return m_overlay; }
    HostWindow *mainWindow() const;
    TrayController *tray() const { return m_tray.get(); }

private:
    void setUp();
    void postSmokeNotification();

    ApplicationContext m_context;
    HostPlatform m_platform;
    overlay::OverlayState m_overlay;
    BackgroundState m_background;
    CommandBus m_commands;
    std::unique_ptr<WindowEventHandler> m_windowEvents;
    QPointer<HostWindow> m_mainWindow;
    std::unique_ptr<TrayController> m_tray;
};

} // namespace quolm::host
