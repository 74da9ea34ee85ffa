#pragma once

#include "common/Updater.h"

#include "ui/net/ClientConfig.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace quolm {
class Clock;
}

namespace quolm::ui {
class AppShell;
class BusyState;
class CoreApi;
class CurrentLanguage;
class DeviceSettings;
class HostBridge;
class OrderStore;
class Preferences;
class RefreshTokenStore;
class SessionManager;
} // namespace quolm::ui

namespace quolm::app {

// The main window's UI layer put together: the session, the device
// settings, the stores of the views and the application shell, wired so that
// every store follows the shell's account changes and live events.
class MainUi final : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        ui::ClientConfig config = ui::ClientConfig::fromBuild();
        // The website's host name shown on the sign-in screen.
        QString websiteHost;
        // Empty: the production preference file.
        QString preferencesPath;
        // The updater the settings view drives; null: the Host's, when the
        // UI layer runs inside it.
        Updater *updater = nullptr;
    };

    // Fails like CoreApi::create when the API base is unusable.
    MainUi(ui::HostBridge &bridge, Setup setup, const Clock &clock, QWidget *parent = nullptr);
    ~MainUi() override;

    ui::AppShell &shell() const { return *m_shell; }
    ui::OrderStore &orders() const { return *m_orders; }
    ui::DeviceSettings &settings() const { return *m_settings; }
    ui::BusyState &busy() const { return *m_busy; }
    ui::CurrentLanguage &language() const { return *m_language; }
    ui::CoreApi &api() const { return *m_api; }

private:
    void installViews(ui::HostBridge &bridge, Updater *updater);
    void wireStores();
    bool confirmSignOut();

    std::unique_ptr<ui::Preferences> m_preferences;
    ui::CurrentLanguage *m_language;
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::RefreshTokenStore> m_tokens;
    std::unique_ptr<ui::SessionManager> m_session;
    ui::BusyState *m_busy;
    ui::DeviceSettings *m_settings;
    ui::OrderStore *m_orders;
    ui::AppShell *m_shell;
};

} // namespace quolm::app
