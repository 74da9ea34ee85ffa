#include "app/MainUi.h"

#include "common/Clock.h"
#include "ui/core/ClientConfig.h"
#include "ui/core/CoreApi.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionManager.h"
#include "ui/core/SessionRefreshTokenStore.h"
#include "ui/core/SessionStore.h"
#include "ui/core/SignInController.h"
#include "ui/core/SignInScreen.h"
#include "ui/core/SignedInPage.h"
#include "ui/core/VaultRefreshTokenStore.h"
#include "ui/core/i18n/CurrentLanguage.h"

#include <QMessageBox>
#include <QStackedLayout>

namespace quolm::app {

MainUi::MainUi(ui::HostBridge &bridge, QString websiteHost, QWidget *parent)
    : QWidget(parent)
    , m_preferences(std::make_unique<ui::Preferences>())
    , m_language(new ui::CurrentLanguage(*m_preferences, ui::Dictionary::defaultDirectory(), this))
    , m_api(ui::CoreApi::create(ui::ClientConfig::fromBuild(), ui::SessionStore::processStore())) {
    setObjectName(QStringLiteral("mainUi"));
    m_language->start();
    // Inside the Host the session survives restarts in the vault; alone it
    // lives only as long as this process.
    if (bridge.insideHost())
        m_tokens = std::make_unique<ui::VaultRefreshTokenStore>(bridge);
    else
        m_tokens = std::make_unique<ui::SessionRefreshTokenStore>(ui::SessionStore::processStore());
    m_session = ui::SessionManager::create(*m_api, *m_tokens, bridge, SystemClock::instance());
    m_api->setTokenProvider([session = m_session.get()]() -> QCoro::Task<std::optional<QString>> {
        auto token = session->getToken();
        co_return co_await std::move(token);
    });

    m_stack = new QStackedLayout(this);
    m_screen = new ui::SignInScreen(*m_language, SystemClock::instance(), std::move(websiteHost), this);
    m_screen->setWindowBarShown(!bridge.insideHost());
    m_signedIn = new ui::SignedInPage(*m_language, this);
    m_stack->addWidget(m_screen);
    m_stack->addWidget(m_signedIn);

    m_controller = std::make_unique<ui::SignInController>(*m_api, *m_session, *m_screen);
    m_controller->setSignOutConfirmation([this] { return confirmSignOut(); });
    connect(m_controller.get(), &ui::SignInController::signedIn, this, [this](const QJsonObject &user) {
        m_signedIn->setUser(user);
        m_stack->setCurrentWidget(m_signedIn);
    });
    connect(m_controller.get(), &ui::SignInController::signedOut, this,
            [this] { m_stack->setCurrentWidget(m_screen); });
    connect(m_signedIn, &ui::SignedInPage::signOutRequested, m_controller.get(),
            &ui::SignInController::signOut);
    m_controller->start();
}

// The session goes first: its shutdown wakes the controller's waiting flows,
// which still find the controller and the screen in place.
MainUi::~MainUi() {
    m_session.reset();
}

bool MainUi::confirmSignOut() {
    const auto answer = QMessageBox::question(this, windowTitle(),
                                              m_language->translate(QStringLiteral("account.logoutConfirm")));
    return answer == QMessageBox::Yes;
}

} // namespace quolm::app
