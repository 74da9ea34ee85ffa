#pragma once

#include "DevServerHarness.h"
#include "support/ManualClock.h"
#include "ui/core/SessionStore.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QTemporaryDir;
class QWidget;
QT_END_NAMESPACE

namespace quolm {
class HostChannel;
}

namespace quolm::app {
class MainUi;
}

namespace quolm::ui {
class AppShell;
class AudioRoomKit;
class HttpClient;
class HostBridge;
class SignedInLayout;
} // namespace quolm::ui

namespace quolm::test {

// The real main window's UI layer, offscreen, on the in-process stand-in
// services seeded with the demo data, with preferences in a directory of its
// own. Sign-out is confirmed without asking and the live channel reconnects
// at once.
class MainUiFixture final {
public:
    static inline const QString demoAccount = QStringLiteral("demo@quolm.test");
    static inline const QString demoPassword = QStringLiteral("demo-password");

    MainUiFixture();
    ~MainUiFixture();
    MainUiFixture(const MainUiFixture &) = delete;
    MainUiFixture &operator=(const MainUiFixture &) = delete;

    // Makes the audio kit of the next UI started (none: no voice); it gets
    // the UI layer's HTTP client and the stand-in as the voice host.
    std::function<std::unique_ptr<ui::AudioRoomKit>(ui::HttpClient &http, const QUrl &voiceOrigin)>
        makeAudioKit;

    // From then on the UI layer starts inside that window of a Host, talking
    // to it through channel, as the client runs; setPage puts it in the
    // window. Call before start(); stop() before the Host goes.
    void mountInHost(QWidget &window, HostChannel &channel, std::function<void(QWidget *page)> setPage);

    // Starts the services with the demo data, a fresh preference directory
    // and the window showing the sign-in screen. On failure error says why.
    bool start(QString *error);
    // Closes the window before the services.
    void stop();

    // Opens the window (again, after stopUi) on the running services, the
    // same preferences and the same per-run session store, and waits for the
    // sign-in screen; or, with a session kept in that store, until the
    // session is restored.
    void startUi(bool restoresSession = false);
    void stopUi();

    // Signs in as the demo account and waits until signed in.
    void signIn();
    // Signs in with the window active and waits until the account, the
    // orders and the live channel are there: what a chat test starts from.
    void signInInFront();

    app::MainUi &ui() const { return *m_ui; }
    ui::AppShell &shell() const;
    ui::SignedInLayout &layout() const;
    DevServerHarness &services() { return m_services; }
    ManualClock &clock() { return m_clock; }
    QString preferencesPath() const;
    QString draftsPath() const;
    // Where saved attachments go.
    QString downloadsPath() const;
    // The alerts the UI raised, in order.
    const QStringList &alerts() const { return m_alerts; }

private:
    DevServerHarness m_services;
    ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The per-run store, as one process keeps it across windows.
    ui::SessionStore m_sessionStore;
    struct HostMount {
        QWidget *window = nullptr;
        HostChannel *channel = nullptr;
        std::function<void(QWidget *)> setPage;
    };
    std::optional<HostMount> m_host;
    std::unique_ptr<ui::HostBridge> m_bridge;
    std::unique_ptr<app::MainUi> m_ui;
    QStringList m_alerts;
};

} // namespace quolm::test
