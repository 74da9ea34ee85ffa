#include "app/MainUi.h"

#include "common/Clock.h"
#include "common/Detached.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderStore.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionRefreshTokenStore.h"
#include "ui/session/VaultRefreshTokenStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/HostUpdater.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/BusyState.h"
#include "ui/shell/LiveEventDispatcher.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignedInPage.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>

namespace quolm::app {

MainUi::MainUi(ui::HostBridge &bridge, Setup setup, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_preferences(setup.preferencesPath.isEmpty()
                        ? std::make_unique<ui::Preferences>()
                        : std::make_unique<ui::Preferences>(setup.preferencesPath))
    , m_language(new ui::CurrentLanguage(*m_preferences, ui::Dictionary::defaultDirectory(), this))
    , m_api(ui::CoreApi::create(setup.config, ui::SessionStore::processStore())) {
    setObjectName(QStringLiteral("mainUi"));
    m_language->start();
    // Inside the Host the session survives restarts in the vault; alone it
    // lives only as long as this process.
    if (bridge.insideHost())
        m_tokens = std::make_unique<ui::VaultRefreshTokenStore>(bridge);
    else
        m_tokens = std::make_unique<ui::SessionRefreshTokenStore>(ui::SessionStore::processStore());
    m_session = ui::SessionManager::create(*m_api, *m_tokens, bridge, clock);
    m_api->setTokenProvider([session = m_session.get()]() -> QCoro::Task<std::optional<QString>> {
        auto token = session->getToken();
        co_return co_await std::move(token);
    });

    m_busy = new ui::BusyState(this);
    m_settings = new ui::DeviceSettings(*m_preferences, bridge, *m_language, this);
    // The whole theme scales from the root text size.
    connect(m_settings, &ui::DeviceSettings::rootTextSizeChanged, this, [](double pixels) {
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            ui::Theme::setRootTextSize(*app, pixels);
    });
    m_settings->start();
    m_orders = new ui::OrderStore(*m_api, this);

    m_shell = new ui::AppShell(*m_api, *m_session, *m_language, clock, std::move(setup.websiteHost),
                               bridge.insideHost(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    m_shell->signIn().setSignOutConfirmation([this] { return confirmSignOut(); });
    // Inside the Host the settings view drives the Host's updater.
    Updater *updater = setup.updater;
    if (!updater && bridge.insideHost())
        updater = new ui::HostUpdater(bridge, this);
    installViews(bridge, updater);
    wireStores();
    m_shell->start();
}

// The session goes first: its shutdown wakes the controller's waiting flows,
// which still find the controller and the screen in place.
// The shell goes before the stores and the language it shows.
MainUi::~MainUi() {
    m_session.reset();
    delete m_shell;
}

void MainUi::installViews(ui::HostBridge &bridge, Updater *updater) {
    m_shell->setViewFactory(ui::ShellView::Settings, [this, &bridge, updater]() -> QWidget * {
        auto *view = new ui::SettingsView(*m_settings, *m_language, bridge, updater, *m_busy);
        connect(view, &ui::SettingsView::openVoiceRequested, m_shell,
                [this] { m_shell->switchView(ui::ShellView::Voice); });
        return view;
    });
    m_shell->setViewFactory(ui::ShellView::Profile, [this]() -> QWidget * {
        auto *view = new ui::SignedInPage(*m_language);
        view->setUser(m_shell->signIn().user());
        connect(view, &ui::SignedInPage::signOutRequested, &m_shell->signIn(),
                &ui::SignInController::signOut);
        return view;
    });
}

void MainUi::wireStores() {
    connect(m_shell, &ui::AppShell::accountContextReset, m_orders, &ui::OrderStore::resetOrders);
    connect(m_shell, &ui::AppShell::accountContextReset, m_settings, &ui::DeviceSettings::clearTestMessage);
    connect(m_shell, &ui::AppShell::signedInWorkStarted, m_orders,
            [this] { runDetached(m_orders->loadAll()); });
    connect(m_shell, &ui::AppShell::orderSelectionCleared, m_orders, [this] { m_orders->selectOrder({}); });
    connect(m_shell, &ui::AppShell::windowWidthChanged, m_settings, &ui::DeviceSettings::setWindowWidth);
    connect(m_orders, &ui::OrderStore::reachableChanged, m_shell, &ui::AppShell::setOrdersReachable);
    // Until the account view loads the website profile, the name the sign-in
    // answered with is the best known one.
    connect(&m_shell->signIn(), &ui::SignInController::signedIn, m_shell, [this](const QJsonObject &user) {
        m_shell->setDisplayName(user.value(QLatin1String("displayName")).toString());
    });
    connect(m_orders, &ui::OrderStore::changed, m_busy,
            [this] { m_busy->setServiceBusy(m_orders->inService()); });

    ui::LiveEventDispatcher &events = m_shell->liveEvents();
    connect(&events, &ui::LiveEventDispatcher::ordersReloadNeeded, m_orders,
            [this] { runDetached(m_orders->loadAll()); });
    connect(&events, &ui::LiveEventDispatcher::orderChanged, m_orders,
            [this](const QJsonObject &event) { runDetached(m_orders->applyOrderEvent(event)); });
}

bool MainUi::confirmSignOut() {
    const auto answer = QMessageBox::question(this, windowTitle(),
                                              m_language->translate(QStringLiteral("account.logoutConfirm")));
    return answer == QMessageBox::Yes;
}

} // namespace quolm::app
