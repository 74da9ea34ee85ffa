/*
 * Runs the whole UI layer against in-process services for a test. start() loads the demo data,
 * makes a fresh session store and directory, then calls startUi(); stopUi() and startUi() can be
 * repeated to imitate closing and reopening the window while services, files and session store
 * stay. The waiting steps process events until the UI reaches the expected state.
 */
#include "support/MainUiFixture.h"

#include "app/MainUi.h"
#include "async/AbortSignal.h"
#include "async/SleepFor.h"
#include "ui/chat/ConversationStore.h"
#include "ui/core/HostBridge.h"
#include "ui/orders/OrderStore.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/LiveUpdates.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignInScreen.h"
#include "ui/voice/kit/AudioRoomKit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace quolm::test {

MainUiFixture::MainUiFixture() = default;

MainUiFixture::~MainUiFixture() {
    stop();
}

void MainUiFixture::mountInHost(QWidget &window, HostChannel &channel,
                                std::function<void(QWidget *)> setPage) {
    m_host = HostMount{&window, &channel, std::move(setPage)};
}

bool MainUiFixture::start(QString *error) {
    QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
    if (!demo.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the demo fixture: ") + demo.errorString();
        return false;
    }
    if (!m_services.start(demo.readAll(), error))
        return false;
    // No session of an earlier test may carry over.
    m_sessionStore = ui::SessionStore();
    // Replacing the directory object removes the previous directory with its files. It must exist
    // before startUi(), which takes its paths from it.
    m_dir = std::make_unique<QTemporaryDir>();
    startUi();
    return true;
}

void MainUiFixture::stop() {
    stopUi();
    m_services.reset();
}

void MainUiFixture::startUi(bool restoresSession) {
    // Without a mounted host the bridge gets a null channel.
    m_bridge = std::make_unique<ui::HostBridge>(m_host ? m_host->channel : nullptr, QStringLiteral("main"));
    app::MainUi::Setup setup;
    setup.config.coreApiBase = m_services.baseUrl().toString();
    // The stand-in services play the website too.
    setup.config.websiteOrigin = m_services.baseUrl();
    // And the voice host with its rooms.
    setup.config.voiceOrigin = m_services.baseUrl();
    if (makeAudioKit) {
        // The factory and the origin are captured by copy, so changing makeAudioKit later affects
        // only the next UI started.
        setup.makeAudioKit = [make = makeAudioKit, origin = m_services.baseUrl()](ui::HttpClient &http) {
            return make(http, origin);
        };
    }
    setup.websiteHost = QStringLiteral("quolm.test");
    setup.preferencesPath = preferencesPath();
    setup.draftsPath = draftsPath();
    setup.downloadsPath = downloadsPath();
    // The network is whatever the test reports, not this machine's.
    setup.followSystemNetwork = false;
    if (m_host) {
        // Inside the Host's window, as the client runs: the window shows it.
        m_ui = std::make_unique<app::MainUi>(*m_bridge, m_sessionStore, std::move(setup), m_clock,
                                             m_host->window);
        m_host->setPage(m_ui.get());
    } else {
        // Without a host the UI is a top-level window, so it needs a size and has to be shown
        // here.
        m_ui = std::make_unique<app::MainUi>(*m_bridge, m_sessionStore, std::move(setup), m_clock);
        m_ui->resize(1280, 800);
        m_ui->show();
    }
    m_ui->start();
    // These hooks belong to the objects of this UI, so every startUi() installs them again.
    shell().signIn().setSignOutConfirmation([] { return true; });
    // Questions and alerts are answered without a dialog.
    m_ui->setCompletionConfirmation([](QWidget *, const QString &) { return true; });
    // The list is not cleared between UI starts, so alerts from earlier windows stay in it.
    m_ui->setAlert([this](const QString &text) { m_alerts.append(text); });
    // Reconnections follow at once instead of after whole seconds.
    shell().liveUpdates().setRetryWait([](std::chrono::milliseconds, quolm::AbortSignal signal) {
        return quolm::sleepFor(std::chrono::milliseconds(10), std::move(signal));
    });
    // With a kept session, starting the UI has to end signed in without any password being
    // submitted; otherwise it has to settle on signed out.
    QTRY_COMPARE(shell().signIn().phase(), restoresSession ? ui::SignInController::Phase::SignedIn
                                                           : ui::SignInController::Phase::SignedOut);
}

void MainUiFixture::stopUi() {
    // The UI goes first because it was built on a reference to the bridge.
    m_ui.reset();
    m_bridge.reset();
}

void MainUiFixture::signIn() {
    // Emits the screen's own signal, so sign-in takes the same path as a submitted form.
    Q_EMIT shell().signInScreen().passwordSubmitted(demoAccount, demoPassword);
    QTRY_COMPARE(shell().signIn().phase(), ui::SignInController::Phase::SignedIn);
}

void MainUiFixture::signInInFront() {
    QApplication::setActiveWindow(m_ui.get());
    QVERIFY(QTest::qWaitForWindowActive(m_ui.get()));
    signIn();
    // Being signed in does not yet mean the data has arrived, so the account, the orders and the
    // live connection are each waited for.
    QTRY_VERIFY(!m_ui->conversations().accountKey().isEmpty());
    QTRY_VERIFY(!m_ui->orders().orders().isEmpty());
    QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
}

ui::AppShell &MainUiFixture::shell() const {
    // Needs a running UI: m_ui is null before startUi() and after stopUi().
    return m_ui->shell();
}

ui::SignedInLayout &MainUiFixture::layout() const {
    return m_ui->shell().signedInLayout();
}

QString MainUiFixture::draftsPath() const {
    // The directory outlives stop(), so a test can still inspect its files until the next start()
    // or the fixture's end.
    return m_dir->filePath(QStringLiteral("drafts"));
}

QString MainUiFixture::downloadsPath() const {
    return m_dir->filePath(QStringLiteral("downloads"));
}

QString MainUiFixture::preferencesPath() const {
    return m_dir->filePath(QStringLiteral("preferences.ini"));
}

} // namespace quolm::test
