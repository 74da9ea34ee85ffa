#include "app/ClientApplication.h"

#include "app/AfterFirstFrame.h"
#include "app/DiagnosticVoiceJoin.h"
#include "app/FirstPaintProbe.h"
#include "app/MainUi.h"
#include "app/UnattendedUpdate.h"
#include "common/Clock.h"
#include "common/Detached.h"
#include "common/Failure.h"
#include "common/Updater.h"
#include "common/WindowLabels.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "native/updater/DesktopUpdater.h"
#include "platform/PlatformServices.h"
#include "ui/core/HostBridge.h"
#include "ui/core/SessionStore.h"
#include "ui/core/StartPage.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/voice/OverlayBridge.h"
#include "ui/voice/OverlayPanel.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#ifdef QUOLM_WITH_TRTC_SDK
#include "ui/voice/kit/TrtcRoomKit.h"
#endif
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace quolm::app {
namespace {

void fatal(const char *what, const QString &reason) {
    std::fprintf(stderr, "Quolm Raruri: fatal: %s: %s\n", what, qPrintable(reason));
}

// The UI layer's entry: the page a window shows, with its bridge to the Host.
// Answers the main UI, or null when only the start page could be shown.
MainUi *loadMainUi(host::HostWindow &window, HostChannel *channel, const host::HostConfig &config) {
    auto *bridge = new ui::HostBridge(channel, labels::main, &window);
    try {
        MainUi::Setup setup;
        setup.websiteHost = config.websiteOrigin.host();
#ifdef QUOLM_WITH_TRTC_SDK
        // Windows: the vendor's real-time audio kit.
        setup.makeAudioKit = [](ui::HttpClient &) {
            return std::unique_ptr<ui::AudioRoomKit>(std::make_unique<ui::TrtcRoomKit>());
        };
#else
        // This platform's kit: the simulated voice room on the voice host.
        setup.makeAudioKit = [voiceOrigin = setup.config.voiceOrigin](ui::HttpClient &http) {
            return std::unique_ptr<ui::AudioRoomKit>(
                std::make_unique<ui::SimulatedRoomKit>(http, voiceOrigin));
        };
#endif
        // The per-run session store lives as long as the process.
        // Built inside the window: its widgets are styled once, as children
        // of the window they stay in.
        auto *mainUi = new MainUi(*bridge, ui::SessionStore::processStore(), std::move(setup),
                                  SystemClock::instance(), &window);
        window.setPage(mainUi);
        return mainUi;
    } catch (...) {
        // An unusable API base: the branded start page stays and the reason
        // is printed.
        fatal("cannot start the sign-in", currentFailureCode());
        window.setPage(new ui::StartPage);
        return nullptr;
    }
}

// An overlay window's UI layer: the overlay panel of the kind the Host marked
// the window with, reaching the Host only through the narrower overlay bridge.
void loadOverlayUi(host::HostWindow &window, HostChannel &channel, const QString &overlayKind) {
    auto *bridge = new ui::OverlayBridge(&channel, window.label(), &window);
    window.setPage(new ui::OverlayPanel(*bridge, overlayKind));
}

} // namespace

ClientApplication::ClientApplication(QApplication &app, LaunchOptions options)
    : m_app(app)
    , m_options(options)
    , m_config(host::HostConfig::fromBuild()) {}

ClientApplication::~ClientApplication() = default;

int ClientApplication::run() {
    if (!m_options.usageError.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(m_options.usageError));
        return LaunchOptions::usageStatus;
    }
    if (m_options.update)
        return runUpdate();
    if (m_options.printVersion) {
        std::printf("%s %s\n", qPrintable(m_config.productName), qPrintable(m_config.version));
        return 0;
    }
    return m_options.noHost ? runWithoutHost() : runInsideHost();
}

int ClientApplication::runInsideHost() {
    std::optional<host::ApplicationContext> context;
    try {
        context.emplace(host::ApplicationContext::build(m_config));
    } catch (...) {
        fatal("cannot build the application context", currentFailureCode());
        return fatalStatus;
    }
    const host::HostConfig &config = m_config;

    m_app.setApplicationName(config.productName);
    m_app.setOrganizationName(config.company);
    m_app.setApplicationVersion(config.version);
    m_app.setDesktopFileName(config.identifier);
    // The process ends through the main window or the tray, never because
    // the last visible window went away.
    m_app.setQuitOnLastWindowClosed(false);
    ui::Theme::install(m_app);

    m_platform = std::make_unique<platform::PlatformServices>(
        platform::PlatformServices::Identity{config.productName, config.identifier});
    host::HostPlatform hostPlatform{
        &m_platform->notifications(),
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
        [](int status) { QCoreApplication::exit(status); },
    };
    hostPlatform.urls = &m_platform->urls();
    hostPlatform.credentials = &m_platform->credentials();
    hostPlatform.shortcuts = &m_platform->shortcuts();
    hostPlatform.keyWatch = &m_platform->keyWatch();
    m_updater = makeUpdater();
    hostPlatform.updater = m_updater.get();
    m_host = std::make_unique<host::Host>(std::move(*context), std::move(hostPlatform));
    m_host->setOverlayUiLoader(loadOverlayUi);
    QPointer<MainUi> mainUi;
    const bool reportSignedInPaint = m_options.reportSignedInPaint;
    m_host->openMainWindow(
        [this, &mainUi, reportSignedInPaint](host::HostWindow &window, HostChannel &channel) {
            mainUi = loadMainUi(window, &channel, m_config);
            if (mainUi && reportSignedInPaint)
                new FirstPaintProbe(mainUi->shell().signedInLayout(), "signed-in-paint-ns",
                                    FirstPaintProbe::After::KeepRunning);
            if (mainUi)
                addDiagnosticVoiceJoin(*mainUi);
        });
    host::HostWindow &window = *m_host->mainWindow();
    if (m_options.exitAfterFirstPaint)
        new FirstPaintProbe(window, "first-paint-ns", FirstPaintProbe::After::Exit);
    // The first frame shows the sign-in screen restoring; the session, the
    // tray and the recovery shortcut start once it is on screen.
    new AfterFirstFrame(window, [this, mainUi] {
        // Drawn from a vector file: the desktop's copies are made off the
        // first frame's path. The tray takes the same icon.
        m_app.setWindowIcon(QIcon(QStringLiteral(":/quolm/brand/panda.svg")));
        try {
            m_host->startServices();
        } catch (...) {
            fatal("cannot start the desktop shell", currentFailureCode());
            QCoreApplication::exit(fatalStatus);
            return;
        }
        if (mainUi)
            mainUi->start();
    });
    return m_app.exec();
}

void ClientApplication::addDiagnosticVoiceJoin(MainUi &mainUi) const {
    if (m_options.joinOrderVoice.isEmpty())
        return;
    new DiagnosticVoiceJoin(mainUi.shell(), mainUi.voiceFlow(), m_options.joinOrderVoice,
                            m_options.pushToTalk, DiagnosticVoiceJoin::printLine, &mainUi);
}

std::unique_ptr<Updater> ClientApplication::makeUpdater() const {
    const host::HostConfig &config = m_config;
    updater::DesktopUpdaterSetup setup;
    setup.endpointTemplate = config.updateEndpointTemplate;
    setup.publicKey = config.updatePublicKey;
    // With an origin that is not loopback the updater refuses this key and
    // says so in the log at start-up.
    setup.developmentPublicKey = config.developmentUpdatePublicKey;
    setup.runningVersion = config.version;
    // Plain http is admitted only when this origin is a loopback one: the
    // development profile's stand-in services; a production origin admits
    // nothing beyond https.
    setup.developmentOrigin = config.coreApiOrigin;
    setup.executablePath = QCoreApplication::applicationFilePath();
    setup.commandLine = QCoreApplication::arguments();
    setup.downloadDirectory =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
    setup.quit = [] { QCoreApplication::exit(0); };
    return std::make_unique<updater::DesktopUpdater>(std::move(setup));
}

int ClientApplication::runUpdate() {
    m_app.setApplicationName(m_config.productName);
    m_app.setOrganizationName(m_config.company);
    m_app.setApplicationVersion(m_config.version);
    m_updater = makeUpdater();
    const QString reportPath = m_options.updateReport;
    UnattendedUpdate update(*m_updater, m_config.version, [reportPath](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (reportPath.isEmpty())
            return;
        QFile report(reportPath);
        if (report.open(QIODevice::Append | QIODevice::Text))
            report.write(line.toUtf8() + '\n');
    });
    int status = 1;
    // Started from inside the loop, so that an outcome that is known at once
    // still ends the loop.
    QTimer::singleShot(0, &m_app, [&update, &status] {
        runDetached([](UnattendedUpdate &update, int &status) -> QCoro::Task<> {
            status = co_await update.run();
            // A restart asked the loop to end already; otherwise end it here.
            QCoreApplication::exit(status);
        }(update, status));
    });
    const int loop = m_app.exec();
    return status == 0 ? loop : status;
}

int ClientApplication::runWithoutHost() {
    m_app.setApplicationName(m_config.productName);
    ui::Theme::install(m_app);
    auto window = std::make_unique<host::HostWindow>(host::HostWindow::mainWindowSpec(m_config.productName));
    const QPointer<MainUi> mainUi = loadMainUi(*window, nullptr, m_config);
    if (mainUi)
        addDiagnosticVoiceJoin(*mainUi);
    if (m_options.exitAfterFirstPaint)
        new FirstPaintProbe(*window, "first-paint-ns", FirstPaintProbe::After::Exit);
    new AfterFirstFrame(*window, [mainUi] {
        if (mainUi)
            mainUi->start();
    });
    window->show();
    return m_app.exec();
}

} // namespace quolm::app
