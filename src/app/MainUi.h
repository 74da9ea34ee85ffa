#pragma once

#include "common/Updater.h"

#include "ui/net/ClientConfig.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {
class AccountActions;
class AccountDrafts;
class AccountStore;
class AppShell;
class BrandPage;
class BusyState;
class CatalogLoader;
class ConversationFollower;
class ConversationPanel;
class ConversationStore;
class CoreApi;
class CurrentLanguage;
class DeviceSettings;
class DraftStore;
struct HomeInputs;
class HostBridge;
class OrderDetailView;
class OrderStore;
class OrdersViewState;
class IssueReport;
class SelectedOrderPoller;
class VoiceInBrowser;
class Preferences;
class RefreshTokenStore;
class SendLock;
class SessionManager;
class SessionStore;
class ActivityNotifier;
class AudioRoomKit;
class HttpClient;
class VoiceEndpointClaim;
class VoiceFlow;
class VoiceMessageLine;
class VoiceTakeover;
class VoiceTransport;
class NetworkReachability;
class NotificationClicks;
class SupportClient;
class SupportView;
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
        // Where the drafts live; empty: "drafts" in the app data folder.
        QString draftsPath;
        // The updater the settings view drives; null: the Host's, when the
        // UI layer runs inside it.
        Updater *updater = nullptr;
        // Where saved attachments go; empty: the user's download folder.
        QString downloadsPath;
        // Makes the real-time audio kit of the voice rooms over the UI
        // layer's HTTP client; none: no voice (the rooms stay unavailable).
        std::function<std::unique_ptr<ui::AudioRoomKit>(ui::HttpClient &http)> makeAudioKit;
        // Whether the system's network reports reach the pre-sales chat;
        // tests report the state themselves.
        bool followSystemNetwork = true;
    };

    // sessionStore is the per-run store (outside the Host the session lives
    // in it); it outlives this object. Fails like CoreApi::create when the
    // API base is unusable.
    MainUi(ui::HostBridge &bridge, ui::SessionStore &sessionStore, Setup setup, const Clock &clock,
           QWidget *parent = nullptr);
    ~MainUi() override;

    // Starts the work the first frame does not show: the device settings
    // reach the Host, and the session starts (the restore from the
    // refresh-token store and the sign-in methods). Until then the sign-in
    // screen shows the restore.
    void start();

    ui::AppShell &shell() const { return *m_shell; }
    ui::OrderStore &orders() const { return *m_orders; }
    ui::AccountStore &account() const { return *m_account; }
    // What the customer typed but has not sent, for both chats.
    ui::DraftStore &drafts() const { return *m_drafts; }
    // One order-message send at a time.
    ui::SendLock &sendLock() const { return *m_sendLock; }
    ui::OrdersViewState &ordersState() const { return *m_ordersState; }
    ui::SelectedOrderPoller &orderPoller() const { return *m_poller; }
    ui::VoiceInBrowser &voiceInBrowser() const { return *m_voiceInBrowser; }
    ui::ConversationStore &conversations() const { return *m_conversations; }
    // The chat channel the order conversations show: "team" or "support".
    const QString &chatChannel() const;
    // How a blocking alert is shown; tests answer it without a dialog.
    void setAlert(std::function<void(const QString &text)> alert) { m_alert = std::move(alert); }
    // How the completion of a service is confirmed; tests answer without a
    // dialog. None asks with a dialog.
    void setCompletionConfirmation(std::function<bool(QWidget *, const QString &)> confirm) {
        m_confirmCompletion = std::move(confirm);
    }
    ui::DeviceSettings &settings() const { return *m_settings; }
    ui::BusyState &busy() const { return *m_busy; }
    ui::CurrentLanguage &language() const { return *m_language; }
    ui::CoreApi &api() const { return *m_api; }
    ui::NetworkReachability &network() const { return *m_network; }
    ui::ActivityNotifier &notifier() const { return *m_notifier; }
    // The one voice session of the run; none without an audio kit.
    ui::VoiceTransport *voice() const { return m_voice.get(); }
    // The account's one voice endpoint, held while in a room.
    ui::VoiceEndpointClaim &voiceClaim() const { return *m_voiceClaim; }
    // The voice view's message line (a takeover writes into it).
    ui::VoiceMessageLine &voiceLine() const { return *m_voiceLine; }
    // Joins, leaves, devices, push-to-talk and the rooms list.
    ui::VoiceFlow &voiceFlow() const { return *m_voiceFlow; }
    // The support view while signed in.
    ui::SupportView *supportView() const;
    int presalesUnread() const { return m_presalesUnread; }

    // Selects the order, shows its conversation in that channel in the
    // messages view, loads it with read marking and focuses its composer.
    void openConversation(const QString &orderId, const QString &channel);

Q_SIGNALS:
    void presalesUnreadChanged(int count);

private:
    void installViews(ui::HostBridge &bridge, Updater *updater);
    QWidget *makeSupportView();
    void setPresalesUnread(int count);
    void wireStores();
    void wireAccount();
    void wireConversations();
    void wireNotifications(ui::HostBridge &bridge);
    void wireVoice();
    ui::ConversationPanel *makeConversationPanel();
    QWidget *makeMessagesView();
    void setServiceBusy();
    bool confirmSignOut();
    QWidget *makeOrdersView();
    QWidget *makeHomeView();
    QWidget *makePriceListView();
    // What the home view shows now.
    ui::HomeInputs homeInputs() const;
    // The detail's channel buttons: the other channel of the same order.
    void switchChatChannel(const QString &channel);
    void showVoiceState(ui::OrderDetailView &detail) const;
    QWidget *makeVoiceDock();
    QWidget *makeVoiceView();

    // Each part is built from those declared above it and goes before them:
    // members are destroyed in the reverse order of their declaration. Only
    // the shell has a QObject parent: it is built as a child widget of this
    // one, so it is styled once, where it stays, and its member deletes it
    // before QWidget's own clean-up could.
    const Clock &m_clock;
    std::unique_ptr<ui::Preferences> m_preferences;
    // First after the preferences: an unusable API base stops everything
    // before anything is written.
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::CurrentLanguage> m_language;
    std::unique_ptr<ui::RefreshTokenStore> m_tokens;
    std::unique_ptr<ui::BusyState> m_busy;
    std::unique_ptr<ui::DeviceSettings> m_settings;
    std::unique_ptr<ui::OrderStore> m_orders;
    std::unique_ptr<ui::OrdersViewState> m_ordersState;
    std::unique_ptr<ui::IssueReport> m_issueReport;
    std::unique_ptr<ui::SelectedOrderPoller> m_poller;
    std::unique_ptr<ui::VoiceInBrowser> m_voiceInBrowser;
    std::unique_ptr<ui::AccountStore> m_account;
    // Written out when it goes: a clean exit loses no draft.
    std::unique_ptr<ui::DraftStore> m_drafts;
    std::unique_ptr<ui::SendLock> m_sendLock;
    std::unique_ptr<ui::AccountDrafts> m_accountDrafts;
    std::unique_ptr<ui::ConversationStore> m_conversations;
    std::unique_ptr<ui::ConversationFollower> m_follower;
    std::unique_ptr<ui::CatalogLoader> m_catalog;
    std::unique_ptr<ui::BrandPage> m_brandPage;
    std::unique_ptr<ui::SupportClient> m_supportClient;
    // Kept across sign-outs, for the whole run.
    std::unique_ptr<ui::AudioRoomKit> m_audioKit;
    std::unique_ptr<ui::VoiceTransport> m_voice;
    std::unique_ptr<ui::VoiceMessageLine> m_voiceLine;
    std::unique_ptr<ui::VoiceEndpointClaim> m_voiceClaim;
    std::unique_ptr<ui::VoiceTakeover> m_voiceTakeover;
    std::unique_ptr<ui::VoiceFlow> m_voiceFlow;
    std::unique_ptr<ui::NetworkReachability> m_network;
    bool m_followSystemNetwork = true;
    QPointer<ui::SupportView> m_supportView;
    QString m_websiteHost;
    QString m_downloadsPath;
    int m_presalesUnread = 0;
    // The panel of the view shown now, if it shows one.
    QPointer<ui::ConversationPanel> m_panel;
    std::optional<QString> m_lastSelectedOrder;
    std::function<void(const QString &)> m_alert;
    std::function<bool(QWidget *, const QString &)> m_confirmCompletion;
    // The Host's updater, driven by the settings view; none when the setup
    // names an updater or the UI layer runs alone.
    std::unique_ptr<Updater> m_hostUpdater;
    // The shell goes before the stores and the language it shows. It needs
    // the session, declared below it, so the constructor's body builds it.
    std::unique_ptr<ui::AppShell> m_shell;
    // The session goes first: its shutdown wakes the sign-in controller's
    // waiting flows, which still find the controller and the screen (both in
    // the shell) in place.
    std::unique_ptr<ui::SessionManager> m_session;
    // Opens pages the way the session does, so it comes after it.
    std::unique_ptr<ui::AccountActions> m_accountActions;
    // Both watch the shell's window and live events: they go first.
    std::unique_ptr<ui::ActivityNotifier> m_notifier;
    std::unique_ptr<ui::NotificationClicks> m_clicks;
};

} // namespace quolm::app
