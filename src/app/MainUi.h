#pragma once

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace quolm {
class Clock;
}

namespace quolm::ui {
class CoreApi;
class CurrentLanguage;
class HostBridge;
class Preferences;
class RefreshTokenStore;
class SessionManager;
class SignInController;
class SignInScreen;
class SignedInPage;
} // namespace quolm::ui

namespace quolm::app {

// The main window's UI layer until the full application shell exists: the
// session, the sign-in screen and a small signed-in page, switched by the
// sign-in controller.
class MainUi final : public QWidget {
    Q_OBJECT
public:
    // Fails like CoreApi::create when the API base is unusable.
    MainUi(ui::HostBridge &bridge, QString websiteHost, QWidget *parent = nullptr);
    ~MainUi() override;

    ui::SignInController &controller() const { return *m_controller; }

private:
    bool confirmSignOut();

    std::unique_ptr<ui::Preferences> m_preferences;
    ui::CurrentLanguage *m_language;
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::RefreshTokenStore> m_tokens;
    std::unique_ptr<ui::SessionManager> m_session;
    QStackedLayout *m_stack;
    ui::SignInScreen *m_screen;
    ui::SignedInPage *m_signedIn;
    std::unique_ptr<ui::SignInController> m_controller;
};

} // namespace quolm::app
