#pragma once

#include "ui/shell/ShellView.h"
#include "ui/signin/AccountResetReason.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CoreApi;
class CurrentLanguage;
class LiveEventDispatcher;
class LiveUpdates;
class SessionManager;
class SignInController;
class SignInScreen;
class SignedInLayout;
class WindowActivity;

// The main window's UI layer: the sign-in screen until the customer is
// signed in, then the signed-in layout with its views. It owns the current
// view, the live-update channel and its last event, the connection state,
// the unread counts it shows and whether the window is being looked at, and
// it wipes everything of the previous account on every account change. The
// stores of the views plug into its signals: they clear themselves on
// accountContextReset and start loading on signedInWorkStarted.
class AppShell final : public QWidget {
    Q_OBJECT
public:
    // Makes the content of one view each time the view is shown.
    using ViewFactory = std::function<QWidget *()>;

    AppShell(CoreApi &api, SessionManager &session, CurrentLanguage &language, const Clock &clock,
             QString websiteHost, bool insideHost, QWidget *parent = nullptr);
    ~AppShell() override;

    // Restores the session and begins showing the state.
    void start();

    void setViewFactory(ShellView view, ViewFactory factory);
    // The bar under every signed-in view, made with the signed-in layout.
    void setDockFactory(ViewFactory factory) { m_dockFactory = std::move(factory); }

    SignInController &signIn() const { return *m_signIn; }
    SignInScreen &signInScreen() const { return *m_screen; }
    // Built when first needed.
    SignedInLayout &signedInLayout();
    LiveUpdates &liveUpdates() const { return *m_live; }
    LiveEventDispatcher &liveEvents() const { return *m_events; }
    WindowActivity &windowActivity() const { return *m_activity; }

    ShellView currentView() const { return m_view; }
    bool signedIn() const;
    const QString &liveStatus() const { return m_liveStatus; }
    bool ordersReachable() const { return m_ordersReachable; }
    const QString &priceCategory() const { return m_priceCategory; }

    void switchView(ShellView view);
    // Shows the price list on a category: "all", "carry", "companion" or
    // "fun".
    void showPriceList(const QString &category);
    // Shows the support view on its pre-sales tab (the messages view's
    // pre-sales card, a click on a support notification).
    void showPresales();
    void setOrdersReachable(bool reachable);
    // Counters of the unread summary and the pre-sales panel.
    void setUnreadCounts(int total, int support);
    void setPresalesUnread(int count);
    void setDisplayName(const QString &name);

Q_SIGNALS:
    // An account change begins; the previous account is still current.
    void accountContextResetting(AccountResetReason reason);
    // Everything of the previous account must go (the session generation has
    // moved already).
    void accountContextReset();
    // The state entered "signedIn": the loads of the signed-in work begin.
    void signedInWorkStarted();
    // The state left "signedIn".
    void signedInWorkEnded();
    void viewChanged(ShellView view);
    // The navigation entry of the orders view was clicked: no order is
    // selected any more.
    void orderSelectionCleared();
    // The support view is asked to show its pre-sales tab.
    void presalesRequested();
    // The price list is asked to show another category.
    void priceCategoryRequested(const QString &category);
    void windowWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSignedIn();
    void onSignedOut();
    void resetAccountContext();
    void onViewChosen(ShellView view);
    void onLiveStatus(const QString &status);
    void updateConnection();
    void updateBadges();
    QWidget *makeView(ShellView view);
    void finishViewChange(bool changed);

    CoreApi &m_api;
    CurrentLanguage &m_language;
    QStackedLayout *m_stack;
    SignInScreen *m_screen;
    SignedInLayout *m_layout = nullptr;
    SignInController *m_signIn;
    LiveUpdates *m_live;
    LiveEventDispatcher *m_events;
    WindowActivity *m_activity;
    QHash<ShellView, ViewFactory> m_factories;
    ViewFactory m_dockFactory;

    ShellView m_view = ShellView::Home;
    QString m_priceCategory = QStringLiteral("all");
    QString m_liveStatus = QStringLiteral("disconnected");
    QString m_displayName;
    bool m_ordersReachable = false;
    int m_unreadTotal = 0;
    int m_supportUnread = 0;
    int m_presalesUnread = 0;
};

} // namespace quolm::ui
