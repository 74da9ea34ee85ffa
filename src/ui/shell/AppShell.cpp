#include "ui/shell/AppShell.h"

#include "ui/net/CoreApi.h"
#include "ui/session/SessionManager.h"
#include "ui/shell/ConnectionDisplay.h"
#include "ui/shell/LiveEventDispatcher.h"
#include "ui/shell/LiveUpdates.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignInScreen.h"
#include "ui/widgets/Theme.h"

#include <QResizeEvent>
#include <QStackedLayout>

namespace quolm::ui {

AppShell::AppShell(CoreApi &api, SessionManager &session, CurrentLanguage &language, const Clock &clock,
                   QString websiteHost, bool insideHost, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_language(language)
    , m_stack(new QStackedLayout(this))
    , m_screen(new SignInScreen(language, clock, std::move(websiteHost), this))
    , m_signIn(new SignInController(api, session, *m_screen, this))
    , m_live(new LiveUpdates(
          api,
          [&session]() -> QCoro::Task<QString> {
              auto token = session.getToken();
              co_return co_await std::move(token);
          },
          this))
    , m_events(new LiveEventDispatcher(this))
    , m_activity(new WindowActivity(this)) {
    setObjectName(QStringLiteral("appShell"));
    m_screen->setWindowBarShown(!insideHost);
    // Showing the screen in the stack would lay it out at a placeholder
    // size, only for the window to lay it out again at its own. Its layout
    // stays off meanwhile, so it is laid out once, when the window shows it.
    QLayout *screenLayout = m_screen->layout();
    screenLayout->setEnabled(false);
    m_stack->addWidget(m_screen);
    screenLayout->setEnabled(true);

    connect(m_signIn, &SignInController::accountContextResetting, this, &AppShell::accountContextResetting);
    connect(m_signIn, &SignInController::accountContextReset, this, &AppShell::resetAccountContext);
    connect(m_signIn, &SignInController::signedIn, this, &AppShell::onSignedIn);
    connect(m_signIn, &SignInController::signedOut, this, &AppShell::onSignedOut);
    connect(m_live, &LiveUpdates::statusChanged, this, &AppShell::onLiveStatus);
    connect(m_live, &LiveUpdates::eventReceived, this,
            [this](const QJsonObject &event) { m_events->receive(event, signedIn()); });
    m_activity->watch(this);
    updateConnection();
}

AppShell::~AppShell() {
    // Nothing the channel says on its way out may reach views half torn down.
    m_live->disconnect(this);
    m_live->stop();
}

void AppShell::start() {
    m_signIn->start();
}

bool AppShell::signedIn() const {
    return m_signIn->phase() == SignInController::Phase::SignedIn;
}

void AppShell::setViewFactory(ShellView view, ViewFactory factory) {
    m_factories.insert(view, std::move(factory));
    if (view == ShellView::Support && signedIn())
        signedInLayout().setKeptView(makeView(view));
}

QWidget *AppShell::makeView(ShellView view) {
    const auto factory = m_factories.constFind(view);
    return factory == m_factories.cend() ? nullptr : (*factory)();
}

void AppShell::switchView(ShellView view) {
    const bool changed = view != m_view;
    m_view = view;
    if (!m_layout)
        return finishViewChange(changed);
    QWidget *content = nullptr;
    if (signedIn())
        content = view == ShellView::Support ? m_layout->keptView() : makeView(view);
    m_layout->showView(view, content);
    finishViewChange(changed);
}

void AppShell::showPriceList(const QString &category) {
    m_priceCategory = category;
    Q_EMIT priceCategoryRequested(category);
    if (m_view != ShellView::Prices)
        switchView(ShellView::Prices);
}

void AppShell::showPresales() {
    Q_EMIT presalesRequested();
    if (m_view != ShellView::Support)
        switchView(ShellView::Support);
}

void AppShell::finishViewChange(bool changed) {
    if (changed)
        Q_EMIT viewChanged(m_view);
}

SignedInLayout &AppShell::signedInLayout() {
    if (!m_layout) {
        // Built on first use: the start goes straight to the sign-in screen
        // or the restore, and a signed-out start never pays for it, nor for
        // the styling of the views after sign-in.
        Theme::addSignedInSheets();
        m_layout = new SignedInLayout(m_language, this);
        m_stack->addWidget(m_layout);
        connect(m_layout, &SignedInLayout::viewChosen, this, &AppShell::onViewChosen);
        m_layout->showView(m_view, nullptr);
        updateConnection();
        updateBadges();
        m_layout->setDisplayName(m_displayName);
        if (m_dockFactory)
            m_layout->setDock(m_dockFactory());
    }
    return *m_layout;
}

void AppShell::onViewChosen(ShellView view) {
    if (view == ShellView::Prices) {
        m_priceCategory = QStringLiteral("all");
        Q_EMIT priceCategoryRequested(m_priceCategory);
    }
    if (view == ShellView::Orders)
        Q_EMIT orderSelectionCleared();
    switchView(view);
    // Keyboard users land on the first control of the view they chose.
    if (QWidget *content = signedInLayout().currentContent()) {
        const auto children = content->findChildren<QWidget *>();
        for (QWidget *child : children) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(content) && child->isEnabled()) {
                child->setFocus(Qt::ShortcutFocusReason);
                break;
            }
        }
    }
}

void AppShell::onSignedIn() {
    m_stack->setCurrentWidget(&signedInLayout());
    if (m_factories.contains(ShellView::Support))
        m_layout->setKeptView(makeView(ShellView::Support));
    switchView(m_view);
    Q_EMIT signedInWorkStarted();
    m_live->start();
}

void AppShell::onSignedOut() {
    m_live->stop();
    m_liveStatus = QStringLiteral("disconnected");
    if (m_layout) {
        m_layout->setKeptView(nullptr);
        m_layout->showView(m_view, nullptr);
    }
    m_stack->setCurrentWidget(m_screen);
    updateConnection();
    Q_EMIT signedInWorkEnded();
}

void AppShell::resetAccountContext() {
    // The stores clear themselves first; the shell's own state follows, and
    // the view goes back to the start.
    Q_EMIT accountContextReset();
    m_events->clear();
    m_liveStatus = QStringLiteral("disconnected");
    m_ordersReachable = false;
    m_unreadTotal = 0;
    m_supportUnread = 0;
    m_presalesUnread = 0;
    setDisplayName({});
    updateConnection();
    updateBadges();
    switchView(ShellView::Home);
}

void AppShell::onLiveStatus(const QString &status) {
    m_liveStatus = status;
    updateConnection();
}

void AppShell::setOrdersReachable(bool reachable) {
    m_ordersReachable = reachable;
    updateConnection();
}

void AppShell::setUnreadCounts(int total, int support) {
    m_unreadTotal = total;
    m_supportUnread = support;
    updateBadges();
}

void AppShell::setPresalesUnread(int count) {
    m_presalesUnread = count;
    updateBadges();
}

void AppShell::setDisplayName(const QString &name) {
    m_displayName = name;
    if (m_layout)
        m_layout->setDisplayName(name);
}

void AppShell::updateConnection() {
    if (m_layout)
        m_layout->setConnection(ConnectionDisplay::from(m_ordersReachable, m_liveStatus));
}

void AppShell::updateBadges() {
    if (m_layout)
        m_layout->setBadges(m_unreadTotal + m_presalesUnread, m_supportUnread + m_presalesUnread);
}

void AppShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Q_EMIT windowWidthChanged(window()->width());
}

} // namespace quolm::ui
