#include "host/Host.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "host/CatalogCommands.h"
#include "host/GlobalShortcutService.h"
#include "host/HostWindow.h"
#include "host/LinkCommands.h"
#include "host/NotificationCommands.h"
#include "host/OverlayCommands.h"
#include "host/ShellCommands.h"
#include "host/TrayController.h"
#include "host/UpdaterCommands.h"
#include "host/VaultCommands.h"
#include "host/WindowCommands.h"
#include "host/WindowEventHandler.h"
#include "native/voice_overlay/OverlayController.h"
#include "native/voice_overlay/RecoveryShortcut.h"
#include "platform/NotificationService.h"
#include "platform/WindowTheme.h"
#include "platform/qt/QtWindowService.h"

#include <QAction>
#include <QFileInfo>
#include <QLoggingCategory>

// The diagnostic log of the overlay: this build gives it no sink, so it is
// off unless QT_LOGGING_RULES switches it on.
Q_LOGGING_CATEGORY(lcOverlayHost, "quolm.host.overlay", QtCriticalMsg)

namespace quolm::host {
namespace {

QCoro::Task<> withoutResult(QCoro::Task<overlay::OverlaySnapshot> task) {
    co_await std::move(task);
}

} // namespace

Host::Host(ApplicationContext context, HostPlatform platform, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_platform(std::move(platform)) {
    Q_ASSERT(m_platform.trayAvailable && m_platform.exitProcess);
    registerShellCommands(m_commands, m_background);
    if (m_platform.credentials)
        registerVaultCommands(m_commands, *m_platform.credentials, m_context.config().credentialService);
    registerCatalogCommands(m_commands, m_context.config().websiteOrigin);
    registerLinkCommands(m_commands, m_context.config(), m_platform.urls);
    registerNotificationCommands(m_commands, m_platform.notifications);
    if (m_platform.notifications)
        forwardNotificationClicks(m_commands, *m_platform.notifications);
    registerUpdaterCommands(m_commands, m_platform.updater);
    m_windowEvents =
        std::make_unique<WindowEventHandler>(m_background, m_platform.trayAvailable, m_platform.exitProcess);
    m_windows = std::make_unique<platform::QtWindowService>(
        [this](const platform::WindowAttributes &attributes) { return buildOverlayWindow(attributes); });
    m_overlayController = std::make_unique<overlay::OverlayController>(
        m_overlay, *m_windows, [this](const QString &label, const QString &event, const QJsonValue &payload) {
            m_commands.emitEvent({label}, event, payload);
        });
    registerOverlayCommands(m_commands, *m_overlayController);
    registerWindowCommands(m_commands, *m_windows);
    m_windowEvents->setOverlayCloseHandler([this] { m_overlayController->hideOverlay(); });
    connect(&m_commands, &HostChannel::windowDragRequested, this, &Host::startWindowDrag);
    m_globalShortcuts = std::make_unique<GlobalShortcutService>(m_platform.keyWatch);
    m_commands.setGlobalShortcuts(m_globalShortcuts.get());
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
    openMainWindow(loadUi);
    startServices();
}

void Host::openMainWindow(const UiLoader &loadUi) {
    auto *window = new HostWindow(HostWindow::mainWindowSpec(m_context.config().productName));
    m_mainWindow = window;
    m_windowEvents->watch(*window);
    m_windows->adopt(labels::main, *window);
    // Before the page: it takes the window's colours as it is added, once.
    platform::applyDarkWindowTheme(*window);
    loadUi(*window, m_commands);
    window->show();
}

void Host::startServices() {
    // A missing recovery shortcut leaves the tray item and the controls
    // window as ways back; start-up goes on.
    try {
        if (!m_platform.shortcuts)
            throw Failure(QStringLiteral("no global-shortcut service"));
        m_recoveryShortcut = std::make_unique<overlay::RecoveryShortcut>(
            *m_platform.shortcuts, m_overlay, [this] { enterNormalModeShowingMain(); });
        m_recoveryShortcut->install(m_context.config().identifier);
    } catch (...) {
        qCWarning(lcOverlayHost) << "Overlay recovery shortcut unavailable; use return button or tray";
    }
    postSmokeNotification();
    m_tray =
        std::make_unique<TrayController>(m_context.config().productName, TrayController::Actions{
                                                                             [this] { showMainWindow(); },
                                                                             [this] { exitProcess(0); },
                                                                         });
    connect(m_tray->action(QStringLiteral("voice-overlay")), &QAction::triggered, this,
            &Host::openOverlayFromTray);
    connect(m_tray->action(QStringLiteral("voice-normal")), &QAction::triggered, this,
            &Host::enterNormalModeShowingMain);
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

HostWindow *Host::buildOverlayWindow(const platform::WindowAttributes &attributes) {
    auto *window =
        new HostWindow({attributes.label, attributes.title, attributes.size, attributes.minimumSize});
    m_windowEvents->watch(*window);
    if (m_loadOverlayUi)
        m_loadOverlayUi(*window, m_commands, attributes.overlayKind);
    return window;
}

void Host::openOverlayFromTray() {
    if (!m_windows->exists(labels::main))
        return;
    runDetached(withoutResult(m_overlayController->openOverlay(labels::main)), [](const QString &error) {
        qCWarning(lcOverlayHost) << "Unable to open caption window: " + error;
    });
}

void Host::enterNormalModeShowingMain() {
    runGuarded([this] { m_overlayController->enterNormalMode(true); }, [](const QString &) {});
}

void Host::startWindowDrag(const QString &label) {
    // Only a window that exists can ask, and only for itself; a desktop that
    // cannot drag leaves the window where it is.
    runGuarded([this, &label] { m_windows->startDragging(label); }, [](const QString &) {});
}

} // namespace quolm::host
