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
class UrlLauncher;
class CredentialStore;
class QtWindowService;
class GlobalShortcuts;
struct WindowAttributes;
} // namespace quolm::platform
namespace quolm::overlay {
class OverlayController;
class RecoveryShortcut;
} // namespace quolm::overlay

namespace quolm {
class Updater;
}

namespace quolm::host {

class GlobalShortcutService;
class HostWindow;
class TrayController;
class WindowEventHandler;

// The operating-system services the Host is built on, created by the caller
// in this order so that tests can replace any of them.
struct HostPlatform {
    platform::NotificationService *notifications = nullptr;
    std::function<bool()> trayAvailable;
    std::function<void(int status)> exitProcess;
    platform::UrlLauncher *urls = nullptr;
    platform::CredentialStore *credentials = nullptr;
    // Keys taken for this application alone (the recovery shortcut).
    platform::GlobalShortcuts *shortcuts = nullptr;
    // Keys watched without taking them from the focused application: the
    // UI layer's global-shortcut service (push-to-talk).
    platform::GlobalShortcuts *keyWatch = nullptr;
    // The desktop updater and the restart into the installed version; none
    // in builds that cannot update themselves.
    Updater *updater = nullptr;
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

    // Opens the main window, then starts the services around it at once.
    // Raises a Failure when the tray cannot be set up.
    void start(const UiLoader &loadUi);
    // The two steps of start() on their own, so that the services can wait
    // for the main window's first frame.
    void openMainWindow(const UiLoader &loadUi);
    // The recovery shortcut and the tray. Raises a Failure
    // when the tray cannot be set up.
    void startServices();

    // Loads the UI layer into an overlay window; overlayKind ("captions" or
    // "controls") tells it which part of the overlay to render.
    using OverlayUiLoader =
        std::function<void(HostWindow &window, HostChannel &channel, const QString &overlayKind)>;
    void setOverlayUiLoader(OverlayUiLoader loadUi) { m_loadOverlayUi = std::move(loadUi); }
    // The way back from game mode (tray, recovery shortcut): normal mode
    // with the main window shown. Failures are ignored.
    void enterNormalModeShowingMain();
    overlay::OverlayController &overlay() { return *m_overlayController; }
    platform::QtWindowService &windows() { return *m_windows; }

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
    void postSmokeNotification();
    HostWindow *buildOverlayWindow(const platform::WindowAttributes &attributes);
    void openOverlayFromTray();
    void startWindowDrag(const QString &label);

    ApplicationContext m_context;
    HostPlatform m_platform;
    overlay::OverlayState m_overlay;
    BackgroundState m_background;
    CommandBus m_commands;
    std::unique_ptr<WindowEventHandler> m_windowEvents;
    QPointer<HostWindow> m_mainWindow;
    std::unique_ptr<TrayController> m_tray;
    OverlayUiLoader m_loadOverlayUi;
    std::unique_ptr<platform::QtWindowService> m_windows;
    std::unique_ptr<overlay::OverlayController> m_overlayController;
    std::unique_ptr<overlay::RecoveryShortcut> m_recoveryShortcut;
    std::unique_ptr<GlobalShortcutService> m_globalShortcuts;
};

} // namespace quolm::host
