/*
 * Makes the stores, services and shell of one client window and connects them with Qt signals. The
 * constructor makes the long-lived objects, then the shell, then registers factories for the views
 * and wires the parts; start() sets the shell going. Views are made when the shell asks for them,
 * so they are given the present state first and follow changes afterwards. The shell's sign-in and
 * reset signals start, stop and empty the parts that hold account data, while signals from the
 * views go back to the stores and the voice flow, often as detached coroutines.
 */
#include "app/MainUi.h"

#include "common/Clock.h"
#include "common/Detached.h"
#include "ui/account/AccountActions.h"
#include "ui/account/AccountStore.h"
#include "ui/account/AccountView.h"
#include "ui/catalog/BrandPage.h"
#include "ui/catalog/CatalogLoader.h"
#include "ui/catalog/HomeInputs.h"
#include "ui/catalog/HomeView.h"
#include "ui/catalog/PriceListView.h"
#include "ui/chat/ConversationFollower.h"
#include "ui/chat/ConversationPanel.h"
#include "ui/chat/ConversationStore.h"
#include "ui/chat/MessagesView.h"
#include "ui/composer/AccountDrafts.h"
#include "ui/composer/DraftStore.h"
#include "ui/composer/SendLock.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/net/NetworkReachability.h"
#include "ui/notifications/ActivityNotifier.h"
#include "ui/notifications/NotificationClicks.h"
#include "ui/orders/CompletionReview.h"
#include "ui/orders/IssueReport.h"
#include "ui/orders/OrderDetailView.h"
#include "ui/orders/OrderJson.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrderVoiceJoin.h"
#include "ui/orders/OrdersView.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/orders/SelectedOrderPoller.h"
#include "ui/orders/VoiceInBrowser.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionRefreshTokenStore.h"
#include "ui/session/VaultRefreshTokenStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/HostUpdater.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/BusyState.h"
#include "ui/shell/LiveEventDispatcher.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentSaver.h"
#include "ui/support/SupportClient.h"
#include "ui/support/SupportOrdersTab.h"
#include "ui/support/SupportView.h"
#include "ui/voice/EndpointOwner.h"
#include "ui/voice/VoiceDock.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceRoomsScreen.h"
#include "ui/voice/VoiceTakeover.h"
#include "ui/voice/VoiceTransport.h"
#include "ui/voice/kit/AudioRoomKit.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace quolm::app {
namespace {

// The device settings read the language when they are made: it has started
// by then.
std::unique_ptr<ui::CurrentLanguage> startedLanguage(ui::Preferences &preferences) {
    auto language = std::make_unique<ui::CurrentLanguage>(preferences);
    language->start();
    return language;
}

// A configured folder is used as it is; an empty one means the default below. Only the path is
// worked out, nothing is created on disk.
QString draftsFolder(const QString &configured) {
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/drafts");
}

// The signed-in start's counts: a failure shows in the account's message
// line.
QCoro::Task<> reportFailedCounts(QPointer<ui::AccountStore> account, QCoro::Task<bool> refresh) {
    // Both parameters are taken by value, so they live in the coroutine frame across the wait. The
    // account may be destroyed while the counts load; the QPointer is then null and the failure
    // goes unreported.
    const bool loaded = co_await std::move(refresh);
    if (account && !loaded)
        account->reportServiceDetailsFailed();
}

// Inside the Host the session survives restarts in the vault; alone it lives
// only as long as this process.
std::unique_ptr<ui::RefreshTokenStore> refreshTokenStore(ui::HostBridge &bridge,
                                                         ui::SessionStore &sessionStore) {
    if (bridge.insideHost())
        return std::make_unique<ui::VaultRefreshTokenStore>(bridge);
    return std::make_unique<ui::SessionRefreshTokenStore>(sessionStore);
}

// Each emission of the view's signal runs that operation of the voice flow
// with the signal's arguments.
template <typename View, typename Signal, typename Operation>
void runOnSignal(View *view, Signal signal, ui::VoiceFlow *flow, Operation operation) {
    // The flow is the context object, so the connection ends with the view or the flow, whichever
    // goes first, and the captured pointer is not used after that. The task goes to runDetached,
    // so the view does not wait for it.
    QObject::connect(view, signal, flow,
                     [flow, operation](auto... arguments) { runDetached((flow->*operation)(arguments...)); });
}

} // namespace

// Members are initialised in the order the class declares them, whatever order is written here,
// and many take references to earlier ones, so moving a declaration can hand out an object that
// does not exist yet. Functions that capture this are another matter: the voice flow's signingOut
// and alert read m_shell and m_alert when called. m_shell is made in the body, so signingOut tests
// it first and answers false until then. With no makeAudioKit, or one that returns null,
// m_audioKit and m_voice are null and the flow gets no transport.
MainUi::MainUi(ui::HostBridge &bridge, ui::SessionStore &sessionStore, Setup setup, const Clock &clock,
               QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_preferences(setup.preferencesPath.isEmpty()
                        ? std::make_unique<ui::Preferences>()
                        : std::make_unique<ui::Preferences>(setup.preferencesPath))
    , m_api(ui::CoreApi::create(setup.config, sessionStore))
    , m_language(startedLanguage(*m_preferences))
    , m_tokens(refreshTokenStore(bridge, sessionStore))
    , m_busy(std::make_unique<ui::BusyState>())
    , m_settings(std::make_unique<ui::DeviceSettings>(*m_preferences, bridge, *m_language))
    , m_orders(std::make_unique<ui::OrderStore>(*m_api))
    , m_ordersState(std::make_unique<ui::OrdersViewState>())
    , m_issueReport(std::make_unique<ui::IssueReport>(*m_api, *m_ordersState, m_language->translator()))
    , m_poller(std::make_unique<ui::SelectedOrderPoller>(*m_orders, clock))
    , m_voiceInBrowser(std::make_unique<ui::VoiceInBrowser>(*m_api, bridge))
    , m_account(std::make_unique<ui::AccountStore>(*m_api))
    , m_drafts(std::make_unique<ui::DraftStore>(draftsFolder(setup.draftsPath)))
    , m_sendLock(std::make_unique<ui::SendLock>())
    , m_accountDrafts(std::make_unique<ui::AccountDrafts>(*m_drafts, *m_sendLock))
    , m_conversations(std::make_unique<ui::ConversationStore>(*m_api, *m_orders, *m_drafts, *m_sendLock))
    , m_follower(std::make_unique<ui::ConversationFollower>(*m_conversations, *m_orders))
    , m_catalog(std::make_unique<ui::CatalogLoader>(bridge, *m_api,
                                                    ui::CatalogNormaliser(setup.config.websiteOrigin, clock)))
    , m_brandPage(std::make_unique<ui::BrandPage>(bridge, setup.config.websiteOrigin))
    , m_supportClient(std::make_unique<ui::SupportClient>(*m_api))
    , m_audioKit(setup.makeAudioKit ? setup.makeAudioKit(m_api->http()) : nullptr)
    , m_voice(m_audioKit ? std::make_unique<ui::VoiceTransport>(*m_audioKit) : nullptr)
    , m_voiceLine(std::make_unique<ui::VoiceMessageLine>())
    // Its takeover handler needs the takeover, made from the claim below.
    , m_voiceClaim(std::make_unique<ui::VoiceEndpointClaim>(*m_api, nullptr))
    , m_voiceTakeover(std::make_unique<ui::VoiceTakeover>(
          *m_voiceClaim,
          [voice = m_voice.get()]() -> QCoro::Task<> {
              // The transport pointer is copied when this function is made, so m_voice must be
              // initialised before m_voiceTakeover. It is null without an audio kit, and then a
              // takeover has no room to leave.
              if (voice) {
                  auto leaving = voice->leave();
                  co_await std::move(leaving);
              }
          },
          *m_voiceLine, *m_language))
    , m_voiceFlow(std::make_unique<ui::VoiceFlow>(ui::VoiceFlow::Setup{
          .api = *m_api,
          .transport = m_voice.get(),
          .claim = *m_voiceClaim,
          .line = *m_voiceLine,
          .language = *m_language,
          .preferences = *m_preferences,
          .browser = *m_voiceInBrowser,
          .signingOut = [this] { return m_shell && m_shell->signIn().signingOut(); },
          .alert = [this](const QString &text) { m_alert(text); },
          .bridge = bridge,
      }))
    , m_network(std::make_unique<ui::NetworkReachability>())
    , m_followSystemNetwork(setup.followSystemNetwork)
    , m_websiteHost(setup.websiteHost)
    , m_downloadsPath(setup.downloadsPath.isEmpty() ? ui::AttachmentSaver::defaultFolder()
                                                    : setup.downloadsPath)
    , m_alert([this](const QString &text) { QMessageBox::warning(this, windowTitle(), text); })
    // Inside the Host the settings view drives the Host's updater.
    , m_hostUpdater(!setup.updater && bridge.insideHost() ? std::make_unique<ui::HostUpdater>(bridge)
                                                          : nullptr)
    , m_session(ui::SessionManager::create(*m_api, *m_tokens, bridge, clock))
    , m_accountActions(std::make_unique<ui::AccountActions>(
          *m_api, *m_account,
          [pages = &m_session->authPages()](QUrl url) { return pages->open(std::move(url)); })) {
    setObjectName(QStringLiteral("mainUi"));
    // The session is made with the API, yet the API gets its token from the session: a circle
    // closed here, after both exist. The provider asks the session each time it is called, so no
    // old token is kept here.
    m_api->setTokenProvider([session = m_session.get()]() -> QCoro::Task<std::optional<QString>> {
        auto token = session->getToken();
        co_return co_await std::move(token);
    });

    // The whole theme scales from the root text size.
    connect(m_settings.get(), &ui::DeviceSettings::rootTextSizeChanged, this, [](double pixels) {
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            ui::Theme::setRootTextSize(*app, pixels);
    });
    // Started after the connection above, so a text size announced during the start already
    // reaches the theme.
    m_settings->start();

    // The shell has this widget as its Qt parent and a unique_ptr as its owner. Members are
    // destroyed before the QWidget base, and a deleted child leaves its parent's list, so it is
    // deleted once. The website host may be moved from here because m_websiteHost took its copy in
    // the initialiser list.
    m_shell = std::make_unique<ui::AppShell>(*m_api, *m_session, *m_language, clock,
                                             std::move(setup.websiteHost), bridge.insideHost(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell.get());
    m_shell->signIn().setSignOutConfirmation([this] { return confirmSignOut(); });
    // An updater handed in by the caller comes first, then the one that works through the Host.
    // Outside the Host with none given, the settings view gets a null updater.
    installViews(bridge, setup.updater ? setup.updater : m_hostUpdater.get());
    wireStores();
    wireAccount();
    wireConversations();
    wireNotifications(bridge);
    wireVoice();
}

// The second step after construction. The constructor has connected the handlers by then, so a
// signal the shell sends while starting finds its receivers.
void MainUi::start() {
    m_settings->tellHost();
    m_shell->start();
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
MainUi::~MainUi() = default;

// Filled in by makeSupportView; until the shell has asked for that view there is none to return.
ui::SupportView *MainUi::supportView() const {
    return m_supportView;
}

const QString &MainUi::chatChannel() const {
    return m_conversations->channel();
}

// Only registers how each view is made; the functions run when the shell calls them and read the
// state of that later moment. They keep this, the bridge and the updater by reference or pointer,
// so these must live as long as the shell may still ask for a view.
void MainUi::installViews(ui::HostBridge &bridge, Updater *updater) {
    m_shell->setViewFactory(ui::ShellView::Settings, [this, &bridge, updater]() -> QWidget * {
        auto *view = new ui::SettingsView(*m_settings, *m_language, bridge, updater, *m_busy);
        connect(view, &ui::SettingsView::openVoiceRequested, m_shell.get(),
                [this] { m_shell->switchView(ui::ShellView::Voice); });
        return view;
    });
    m_shell->setViewFactory(ui::ShellView::Home, [this]() -> QWidget * { return makeHomeView(); });
    m_shell->setViewFactory(ui::ShellView::Prices, [this]() -> QWidget * { return makePriceListView(); });
    m_shell->setViewFactory(ui::ShellView::Orders, [this]() -> QWidget * { return makeOrdersView(); });
    m_shell->setViewFactory(ui::ShellView::Messages, [this]() -> QWidget * { return makeMessagesView(); });
    m_shell->setViewFactory(ui::ShellView::Support, [this]() -> QWidget * { return makeSupportView(); });
    m_shell->setViewFactory(ui::ShellView::Voice, [this]() -> QWidget * { return makeVoiceView(); });
    m_shell->setDockFactory([this]() -> QWidget * { return makeVoiceDock(); });
    m_shell->setViewFactory(ui::ShellView::Profile, [this]() -> QWidget * {
        auto *view = new ui::AccountView(*m_account, *m_accountActions, *m_language);
        connect(view, &ui::AccountView::signOutRequested, &m_shell->signIn(), &ui::SignInController::signOut);
        return view;
    });
}

QWidget *MainUi::makeOrdersView() {
    auto *view = new ui::OrdersView(*m_orders, *m_ordersState, *m_language);
    ui::OrderDetailView &detail = view->detail();
    // Setting the counters again shows the new counts.
    const auto showUnread = [this, view, &detail] {
        // The counters hold a plain pointer to the conversation store, not a count, and look the
        // number up when the view calls them.
        view->setUnreadCounter([store = m_conversations.get()](const QString &orderId) {
            return store->unreadForOrder(orderId);
        });
        detail.setUnreadCounter(
            [store = m_conversations.get()](const QString &orderId, const QString &channel) {
                return store->unreadForOrder(orderId, channel);
            });
    };
    showUnread();
    connect(m_conversations.get(), &ui::ConversationStore::unreadChanged, view, showUnread);
    detail.setChatPanel(makeConversationPanel());
    showVoiceState(detail);
    // The detail view is both captured by reference and the context object: when it is destroyed
    // Qt drops the connection, so the reference is not used afterwards.
    connect(m_voiceFlow.get(), &ui::VoiceFlow::changed, &detail, [this, &detail] { showVoiceState(detail); });
    connect(&detail, &ui::OrderDetailView::joinVoiceRequested, m_voiceFlow.get(),
            [this](const ui::ClientOrder &order) { runDetached(m_voiceFlow->joinOrderVoice(order.id)); });
    // The completion review follows the selected order and, after a
    // decision, waits for the order list to reload.
    auto *review = new ui::CompletionReview(*m_api, [orders = m_orders.get()] { return orders->loadAll(); });
    if (m_confirmCompletion)
        review->setConfirmAsker(m_confirmCompletion);
    review->setLanguage(m_language->code());
    connect(m_language.get(), &ui::CurrentLanguage::changed, review, &ui::CompletionReview::setLanguage);
    // Runs on the store's general change signal, not just on a new selection, so a new status of
    // the same order reaches the review too. With nothing selected both texts are empty.
    const auto followSelection = [this, review] {
        const std::optional<ui::ClientOrder> order = m_orders->selectedOrder();
        review->setOrder(order ? order->id : QString(), order ? order->statusCode() : QString());
    };
    connect(m_orders.get(), &ui::OrderStore::changed, review, followSelection);
    followSelection();
    detail.setCompletionPanel(review);
    connect(view, &ui::OrdersView::refreshRequested, m_orders.get(),
            [this] { runDetached(m_orders->loadAll()); });
    connect(&detail, &ui::OrderDetailView::openConversationRequested, this, &MainUi::openConversation);
    connect(&detail, &ui::OrderDetailView::switchChannelRequested, this, &MainUi::switchChatChannel);
    connect(&detail, &ui::OrderDetailView::voiceInBrowserRequested, this,
            [this](const ui::ClientOrder &order) { runDetached(m_voiceFlow->openVoiceInBrowser(order.id)); });
    // The order is read from the store at the moment of sending, so the report goes with whatever
    // is selected then, or with an empty optional when nothing is.
    connect(&detail, &ui::OrderDetailView::issueSendRequested, this,
            [this] { runDetached(m_issueReport->send(m_orders->selectedOrder())); });
    return view;
}

ui::HomeInputs MainUi::homeInputs() const {
    ui::HomeInputs inputs;
    inputs.currentOrder = ui::OrderRules::primaryActiveOrder(m_orders->orders());
    if (inputs.currentOrder)
        inputs.statusLabel = ui::OrderRules::orderStatusText(*inputs.currentOrder, m_language->translator());
    // Presales messages are counted apart from the order conversations: 3 unread there and 2
    // presales messages show as 5.
    inputs.unread = m_conversations->unread().totalUnread + m_presalesUnread;
    const ui::VoiceFlowState &voice = m_voiceFlow->state();
    // With no current order the first test ends the expression, so canJoin is not handed an empty
    // order and the answer is false.
    inputs.voiceJoinable =
        inputs.currentOrder &&
        ui::OrderVoiceJoin::canJoin(*inputs.currentOrder, voice.desktopReady, voice.joiningKey);
    inputs.voiceConnected = voice.snapshot.state == QLatin1String("connected");
    return inputs;
}

QWidget *MainUi::makeHomeView() {
    auto *view = new ui::HomeView(*m_language);
    // One function refills the view from scratch, whichever source changed. A new field in
    // homeInputs needs its source's change signal connected here too, or the view keeps the old
    // value until another source happens to speak.
    const auto feed = [this, view] { view->setInputs(homeInputs()); };
    feed();
    connect(m_orders.get(), &ui::OrderStore::changed, view, feed);
    connect(m_conversations.get(), &ui::ConversationStore::unreadChanged, view, feed);
    connect(this, &MainUi::presalesUnreadChanged, view, feed);
    connect(m_language.get(), &ui::CurrentLanguage::changed, view, feed);
    connect(m_voiceFlow.get(), &ui::VoiceFlow::changed, view, feed);
    connect(view, &ui::HomeView::voiceJoinRequested, m_voiceFlow.get(),
            [this](const QString &orderId) { runDetached(m_voiceFlow->joinOrderVoice(orderId)); });
    connect(view, &ui::HomeView::priceListRequested, m_shell.get(), &ui::AppShell::showPriceList);
    connect(view, &ui::HomeView::supportRequested, this,
            [this] { m_shell->switchView(ui::ShellView::Support); });
    connect(view, &ui::HomeView::ordersRequested, this, [this] {
        // An empty id clears the selection, so the orders view opens with no order chosen.
        // Selection comes before the switch, here and in the next handler, so the view is shown
        // with the right selection from the start.
        m_orders->selectOrder({});
        m_shell->switchView(ui::ShellView::Orders);
    });
    connect(view, &ui::HomeView::orderRequested, this, [this](const QString &orderId) {
        m_orders->selectOrder(orderId);
        m_shell->switchView(ui::ShellView::Orders);
    });
    connect(view, &ui::HomeView::conversationRequested, this,
            [this](const QString &orderId) { openConversation(orderId, QStringLiteral("support")); });
    return view;
}

QWidget *MainUi::makePriceListView() {
    // The view gets functions instead of the loader and the brand page, each holding a plain
    // pointer to an object this class owns. The shell's present category is passed in because
    // priceCategoryRequested only reaches a view that already exists.
    auto *view = new ui::PriceListView(
        [loader = m_catalog.get()](QString languageCode) { return loader->load(std::move(languageCode)); },
        [page = m_brandPage.get()](QString url) { return page->openBrandPage(std::move(url)); }, *m_language,
        m_shell->priceCategory());
    connect(m_shell.get(), &ui::AppShell::priceCategoryRequested, view, &ui::PriceListView::showCategory);
    connect(&m_shell->windowActivity(), &ui::WindowActivity::attentionGained, view,
            &ui::PriceListView::attentionGained);
    return view;
}

QWidget *MainUi::makeMessagesView() {
    auto *view = new ui::MessagesView(*m_orders, *m_language, m_clock);
    view->setUnread(m_conversations->unread());
    view->setSummaries(m_conversations->summaries());
    connect(m_conversations.get(), &ui::ConversationStore::unreadChanged, view,
            [this, view] { view->setUnread(m_conversations->unread()); });
    connect(m_conversations.get(), &ui::ConversationStore::summariesChanged, view,
            [this, view] { view->setSummaries(m_conversations->summaries()); });
    // The count comes from this class, not from the support view, so it is at hand whichever of
    // the two views is made first.
    view->setPresalesUnread(m_presalesUnread);
    connect(this, &MainUi::presalesUnreadChanged, view, &ui::MessagesView::setPresalesUnread);
    view->setConversationPanel(makeConversationPanel());
    connect(view, &ui::MessagesView::openConversationRequested, this, &MainUi::openConversation);
    connect(view, &ui::MessagesView::presalesRequested, m_shell.get(), &ui::AppShell::showPresales);
    return view;
}

QWidget *MainUi::makeSupportView() {
    // The orders tab is made first because the support view takes it in its constructor. Its
    // counter looks at the support channel alone, so unread messages in an order's other channels
    // do not show there.
    auto *orders = new ui::SupportOrdersTab(
        *m_orders, *m_language,
        [store = m_conversations.get()](const QString &orderId) {
            return store->unreadForOrder(orderId, QStringLiteral("support"));
        },
        m_websiteHost);
    connect(m_conversations.get(), &ui::ConversationStore::unreadChanged, orders,
            &ui::SupportOrdersTab::refreshUnread);
    connect(orders, &ui::SupportOrdersTab::contactRequested, this,
            [this](const QString &orderId) { openConversation(orderId, QStringLiteral("support")); });

    auto *view = new ui::SupportView(*m_supportClient, *m_drafts, *m_settings, *m_language, orders);
    m_supportView = view;
    view->setSaver(ui::AttachmentList::savingInto(m_downloadsPath));
    view->setAccountKey(m_account->accountKey());
    connect(m_account.get(), &ui::AccountStore::accountKeyChanged, view, &ui::SupportView::setAccountKey);
    connect(m_shell.get(), &ui::AppShell::accountContextReset, view, [view] {
        view->showPresalesTab();
        view->setAccountKey({});
    });
    connect(m_shell.get(), &ui::AppShell::presalesRequested, view, &ui::SupportView::showPresalesTab);

    // The value is set now and then followed by signal, so it is right whether the shell makes the
    // view before or after switching to it.
    view->setShown(m_shell->currentView() == ui::ShellView::Support);
    connect(m_shell.get(), &ui::AppShell::viewChanged, view,
            [view](ui::ShellView shown) { view->setShown(shown == ui::ShellView::Support); });
    ui::WindowActivity &activity = m_shell->windowActivity();
    view->setWindowActive(activity.active());
    connect(&activity, &ui::WindowActivity::activeChanged, view, &ui::SupportView::setWindowActive);
    // The system's network reports are asked for only now, signed in: the
    // start of the client does not wait for the network backend.
    if (m_followSystemNetwork)
        m_network->followSystem();
    view->setOffline(!m_network->online());
    connect(m_network.get(), &ui::NetworkReachability::onlineChanged, view,
            [view](bool online) { view->setOffline(!online); });
    connect(&m_shell->liveEvents(), &ui::LiveEventDispatcher::newEvent, view, &ui::SupportView::liveEvent);

    // A new support view starts with no presales messages counted, so a count left by an earlier
    // view is cleared from the shell and from the views that show it. Later counts arrive by the
    // signal connected next.
    setPresalesUnread(0);
    connect(view, &ui::SupportView::presalesUnreadChanged, this, &MainUi::setPresalesUnread);
    return view;
}

// The shell is told each time, even of an unchanged count; presalesUnreadChanged is sent only for
// a real change. Going from 2 to 2 stops after the shell, going from 2 to 0 goes on.
void MainUi::setPresalesUnread(int count) {
    m_shell->setPresalesUnread(count);
    if (count == m_presalesUnread)
        return;
    // Stored before the signal: the home view's slot calls homeInputs, which reads this member and
    // would otherwise add the old count.
    m_presalesUnread = count;
    Q_EMIT presalesUnreadChanged(count);
}

// The orders view and the messages view each call this for a panel of their own. m_panel names the
// one made last, and that is the panel openConversation and switchChatChannel put the focus in.
ui::ConversationPanel *MainUi::makeConversationPanel() {
    auto *panel =
        new ui::ConversationPanel(*m_conversations, *m_orders, *m_drafts, *m_settings, *m_language, *m_api);
    m_panel = panel;
    return panel;
}

// Serves requests from the views, from notification clicks and from a sent problem report. The
// Hold lasts to the closing brace, so it covers the view switch as well as the start of the load.
// A QCoro task runs at once up to its first suspension; the rest of the load goes on after the
// hold has ended.
void MainUi::openConversation(const QString &orderId, const QString &channel) {
    {
        // The conversation loads once, here, with read marking.
        const ui::ConversationFollower::Hold hold(*m_follower);
        runDetached(m_conversations->openConversation(orderId, channel));
        // Shown already: the view and its place in the list stay.
        if (m_shell->currentView() != ui::ShellView::Messages)
            m_shell->switchView(ui::ShellView::Messages);
    }
    // Read after the switch: if the shell made the messages view for it, m_panel now names that
    // view's new panel.
    if (m_panel)
        m_panel->focusComposerAfter(180);
}

// Changes the channel without leaving the present view, unlike openConversation, under the same
// kind of hold.
void MainUi::switchChatChannel(const QString &channel) {
    {
        const ui::ConversationFollower::Hold hold(*m_follower);
        runDetached(m_conversations->switchChatChannel(channel));
    }
    if (m_panel)
        m_panel->revealAndFocusAfter(220);
}

// The screen is given the flow's whole state on each change, and its signals run the flow's
// operations. The microphone level comes by a signal of its own, so a moving level need not resend
// the whole state.
QWidget *MainUi::makeVoiceView() {
    auto *view = new ui::VoiceRoomsScreen(*m_orders, *m_language);
    ui::VoiceFlow *flow = m_voiceFlow.get();
    view->setState(flow->state());
    connect(flow, &ui::VoiceFlow::changed, view, [view, flow] { view->setState(flow->state()); });
    connect(flow, &ui::VoiceFlow::microphoneLevelChanged, view, &ui::VoiceRoomsScreen::setMicrophoneLevel);
    using Screen = ui::VoiceRoomsScreen;
    using Flow = ui::VoiceFlow;
    runOnSignal(view, &Screen::refreshRequested, flow, &Flow::refreshVoiceRooms);
    runOnSignal(view, &Screen::pushToTalkToggled, flow, &Flow::togglePushToTalk);
    runOnSignal(view, &Screen::talkDown, flow, &Flow::talkDown);
    runOnSignal(view, &Screen::talkUp, flow, &Flow::talkUp);
    runOnSignal(view, &Screen::muteToggled, flow, &Flow::toggleMute);
    runOnSignal(view, &Screen::leaveRequested, flow, &Flow::leaveVoice);
    runOnSignal(view, &Screen::microphoneChosen, flow, &Flow::chooseMicrophone);
    runOnSignal(view, &Screen::speakerChosen, flow, &Flow::chooseSpeaker);
    runOnSignal(view, &Screen::orderJoinRequested, flow, &Flow::joinOrderVoice);
    runOnSignal(view, &Screen::orderBrowserRequested, flow, &Flow::openVoiceInBrowser);
    runOnSignal(view, &Screen::roomJoinRequested, flow, &Flow::joinRoomVoice);
    runOnSignal(view, &Screen::roomLanguageChosen, flow, &Flow::setRoomLanguage);
    connect(view, &Screen::hotkeyChosen, flow, &Flow::chooseHotkey);
    connect(view, &Screen::devicesRequested, flow, [flow] { runDetached(flow->listDevices(true)); });
    return view;
}

// The dock reads the same flow as the rooms screen, so a mute or leave in one shows in the other
// through VoiceFlow::changed.
QWidget *MainUi::makeVoiceDock() {
    auto *dock = new ui::VoiceDock(*m_language);
    ui::VoiceFlow *flow = m_voiceFlow.get();
    dock->setState(flow->state());
    connect(flow, &ui::VoiceFlow::changed, dock, [dock, flow] { dock->setState(flow->state()); });
    connect(dock, &ui::VoiceDock::roomsRequested, m_shell.get(),
            [this] { m_shell->switchView(ui::ShellView::Voice); });
    runOnSignal(dock, &ui::VoiceDock::talkDown, flow, &ui::VoiceFlow::talkDown);
    runOnSignal(dock, &ui::VoiceDock::talkUp, flow, &ui::VoiceFlow::talkUp);
    runOnSignal(dock, &ui::VoiceDock::muteToggled, flow, &ui::VoiceFlow::toggleMute);
    runOnSignal(dock, &ui::VoiceDock::leaveRequested, flow, &ui::VoiceFlow::leaveVoice);
    return dock;
}

void MainUi::showVoiceState(ui::OrderDetailView &detail) const {
    const ui::VoiceFlowState &voice = m_voiceFlow->state();
    detail.setVoiceState(voice.desktopReady, voice.joiningKey);
}

// Connects the order store, the problem report, the poller and the busy state to the shell and its
// live events. Qt calls directly connected slots in the order they were connected, so moving lines
// here can change what runs first on a shared signal such as accountContextReset.
void MainUi::wireStores() {
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_ordersState.get(),
            &ui::OrdersViewState::reset);
    // Another order (or none): the problem report starts over.
    connect(m_orders.get(), &ui::OrderStore::changed, m_ordersState.get(), [this] {
        // OrderStore::changed also comes for changes that leave the selection alone, and the
        // report must survive those. With order A still selected this returns; from A to B, or
        // from A to none, the report is reset once.
        if (m_orders->selectedOrderId() == m_lastSelectedOrder)
            return;
        m_lastSelectedOrder = m_orders->selectedOrderId();
        m_ordersState->resetIssue();
    });
    m_issueReport->setAfterSent(
        [this] { runDetached(m_conversations->refreshCounts()); },
        [this](const QString &orderId, const QString &channel) { openConversation(orderId, channel); });
    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_poller.get(),
            [this] { m_poller->setSignedIn(true); });
    connect(m_shell.get(), &ui::AppShell::signedInWorkEnded, m_poller.get(),
            [this] { m_poller->setSignedIn(false); });
    // Both the orders and the messages view count as showing an order; any other view switches
    // this condition of the poller off.
    connect(m_shell.get(), &ui::AppShell::viewChanged, m_poller.get(), [this](ui::ShellView view) {
        m_poller->setOrderViewShown(view == ui::ShellView::Orders || view == ui::ShellView::Messages);
    });
    connect(m_ordersState.get(), &ui::OrdersViewState::issueSendingChanged, m_busy.get(),
            [this] { setServiceBusy(); });
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_orders.get(), &ui::OrderStore::resetOrders);
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_settings.get(),
            &ui::DeviceSettings::clearTestMessage);
    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_orders.get(),
            [this] { runDetached(m_orders->loadAll()); });
    connect(m_shell.get(), &ui::AppShell::orderSelectionCleared, m_orders.get(),
            [this] { m_orders->selectOrder({}); });
    connect(m_shell.get(), &ui::AppShell::windowWidthChanged, m_settings.get(),
            &ui::DeviceSettings::setWindowWidth);
    connect(m_orders.get(), &ui::OrderStore::reachableChanged, m_shell.get(),
            &ui::AppShell::setOrdersReachable);
    // Until the account view loads the website profile, the name the sign-in
    // answered with is the best known one.
    connect(&m_shell->signIn(), &ui::SignInController::signedIn, m_shell.get(),
            [this](const QJsonObject &user) {
                m_shell->setDisplayName(user.value(QLatin1String("displayName")).toString());
            });
    connect(m_orders.get(), &ui::OrderStore::changed, m_busy.get(), [this] { setServiceBusy(); });

    ui::LiveEventDispatcher &events = m_shell->liveEvents();
    connect(&events, &ui::LiveEventDispatcher::ordersReloadNeeded, m_orders.get(),
            [this] { runDetached(m_orders->loadAll()); });
    connect(&events, &ui::LiveEventDispatcher::orderChanged, m_orders.get(),
            [this](const QJsonObject &event) { runDetached(m_orders->applyOrderEvent(event)); });
}

// The account and claim parts are connected whether or not there is a transport; the busy state
// and the leaving need m_voice and are skipped without it.
void MainUi::wireVoice() {
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_voiceFlow.get(),
            &ui::VoiceFlow::resetAccount);
    // The rooms are fresh whenever the customer looks at them.
    const auto refreshShown = [this] {
        // Connected to both signals below since either can come last: the sign-in may find Home
        // already shown, or the view may change when already signed in. Other views and a
        // signed-out shell ask for nothing.
        const ui::ShellView view = m_shell->currentView();
        if (m_shell->signedIn() && (view == ui::ShellView::Home || view == ui::ShellView::Voice))
            runDetached(m_voiceFlow->refreshVoiceRooms());
    };
    connect(m_shell.get(), &ui::AppShell::viewChanged, m_voiceFlow.get(), refreshShown);
    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_voiceFlow.get(), refreshShown);
    // Closes the circle left open at construction, where the claim was made with a null handler
    // because the takeover needs the claim first.
    m_voiceClaim->setTakeoverHandler([takeover = m_voiceTakeover.get()](ui::EndpointOwner owner) {
        return takeover->handle(std::move(owner));
    });
    // No longer signed in (signed out, expired): nothing holds the voice.
    connect(m_shell.get(), &ui::AppShell::signedInWorkEnded, m_voiceClaim.get(),
            [this] { m_voiceClaim->stop(); });
    if (!m_voice)
        return;
    // An update must not restart the client in the middle of a call.
    connect(m_voice.get(), &ui::VoiceTransport::changed, m_busy.get(),
            [this](const ui::VoiceSnapshot &snapshot) {
                // Any state but idle and error counts as a call, so "connected" and whatever comes
                // on the way to it keep the client busy.
                m_busy->setVoiceBusy(snapshot.state != QLatin1String("idle") &&
                                     snapshot.state != QLatin1String("error"));
            });
    // Signed out or expired: the room is left; a sign-out waits for it a
    // little, so the room sees the member go.
    m_shell->signIn().setSignOutWait([this] {
        // The claim is stopped before the room is left. The task is returned, not detached, so the
        // sign-in controller can wait for it.
        m_voiceClaim->stop();
        return m_voice->leave();
    });
    // The end of signed-in work leaves the room as well, for a session that ends without a
    // sign-out. The claim is stopped first here too: its connection to the same signal was made
    // earlier, and Qt calls slots in that order.
    connect(m_shell.get(), &ui::AppShell::signedInWorkEnded, m_voice.get(),
            [this] { runDetached(m_voice->leave()); });
}

void MainUi::wireNotifications(ui::HostBridge &bridge) {
    m_notifier = std::make_unique<ui::ActivityNotifier>(
        bridge, *m_api, *m_supportClient, m_shell->windowActivity(), *m_settings, *m_orders, *m_language);
    ui::LiveEventDispatcher &events = m_shell->liveEvents();
    // One attempt per event; the notifier checks its conditions (and that
    // the event names what it speaks of) before it asks anything.
    connect(&events, &ui::LiveEventDispatcher::messageCreated, m_notifier.get(),
            [this](const QJsonObject &event, const QString &channel) {
                runDetached(m_notifier->notifyOrderMessage(event, channel));
            });
    connect(&events, &ui::LiveEventDispatcher::supportMessageCreated, m_notifier.get(),
            [this](const QJsonObject &event) { runDetached(m_notifier->notifySupportMessage(event)); });
    // Order updates come from the store, not straight from the live event, because the notifier is
    // given the order both before and after the change. The previous one may be empty.
    connect(m_orders.get(), &ui::OrderStore::orderEventApplied, m_notifier.get(),
            [this](const std::optional<ui::ClientOrder> &previous, const ui::ClientOrder &current) {
                runDetached(m_notifier->notifyOrderUpdate(previous, current));
            });

    // Clicks on notifications are handled only inside the Host; outside it m_clicks stays null,
    // while the notifier above is still made.
    if (!bridge.insideHost())
        return;
    m_clicks = std::make_unique<ui::NotificationClicks>(bridge);
    connect(m_clicks.get(), &ui::NotificationClicks::presalesRequested, m_shell.get(),
            &ui::AppShell::showPresales);
    connect(m_clicks.get(), &ui::NotificationClicks::orderConversationRequested, this,
            &MainUi::openConversation);
    connect(m_clicks.get(), &ui::NotificationClicks::orderRequested, this, [this](const QString &orderId) {
        // The order is selected and shown at once from what the store has; refreshOne then asks
        // for its newest state without holding up the view.
        m_orders->selectOrder(orderId);
        m_shell->switchView(ui::ShellView::Orders);
        runDetached(m_orders->refreshOne(orderId));
    });
}

// The two reset signals have different uses: accountContextResetting comes while the old account
// is still known and serves the drafts, accountContextReset empties the stores.
void MainUi::wireAccount() {
    // Drafts follow the account key; on a reset they go before the session
    // generation moves, while the key still names the account.
    connect(m_account.get(), &ui::AccountStore::accountKeyChanged, m_drafts.get(),
            [this](const QString &key) { m_accountDrafts->learnAccountKey(key); });
    connect(m_shell.get(), &ui::AppShell::accountContextResetting, m_drafts.get(),
            [this](ui::AccountResetReason reason) {
                // Signing out clears the drafts; a reset for any other reason sets them aside
                // instead.
                if (reason == ui::AccountResetReason::SignOut)
                    m_accountDrafts->clearForSignOut();
                else
                    m_accountDrafts->setAside();
            });
    // A quit that skips the clean-up still writes what was typed.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_drafts.get(),
            &ui::DraftStore::flush);
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_account.get(), &ui::AccountStore::reset);
    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_account.get(),
            [this] { runDetached(m_account->loadAfterSignIn()); });
    // Back at the window: whatever changed on the website meanwhile (a name,
    // a Google link finished in the browser) shows.
    connect(&m_shell->windowActivity(), &ui::WindowActivity::attentionGained, m_account.get(), [this] {
        // The window can gain attention while signed out too, when there is no account to reload.
        if (m_shell->signedIn())
            runDetached(m_account->reloadQuietly());
    });
    connect(m_account.get(), &ui::AccountStore::displayNameChanged, m_shell.get(),
            [this](const QString &name) {
                // An empty name is passed over, so the name from the sign-in stays until the
                // account has one to show.
                if (!name.isEmpty())
                    m_shell->setDisplayName(name);
            });
}

// Works the flag out anew from its three sources instead of switching it on and off. If a message
// finishes sending while an order is still in service, the client stays busy. A further source
// needs its change signal connected to this as well.
void MainUi::setServiceBusy() {
    m_busy->setServiceBusy(m_orders->inService() || m_ordersState->issueSending() ||
                           m_conversations->sending());
}

// Runs after wireAccount, which connected the drafts to accountKeyChanged first, so on a new key
// the drafts learn it before the conversation store does. Changing the order of the two calls in
// the constructor would turn that round.
void MainUi::wireConversations() {
    connect(m_account.get(), &ui::AccountStore::accountKeyChanged, m_conversations.get(),
            &ui::ConversationStore::setAccountKey);
    connect(m_shell.get(), &ui::AppShell::accountContextReset, m_conversations.get(),
            &ui::ConversationStore::reset);
    connect(m_conversations.get(), &ui::ConversationStore::sendStateChanged, m_busy.get(),
            [this] { setServiceBusy(); });
    connect(m_conversations.get(), &ui::ConversationStore::unreadChanged, m_shell.get(), [this] {
        // The total here leaves out presales messages; the shell gets those apart, through
        // setPresalesUnread.
        const ui::UnreadSummary &unread = m_conversations->unread();
        m_shell->setUnreadCounts(unread.totalUnread, unread.supportUnread);
    });
    // The counts load with the rest of the signed-in start; a failure there
    // says some details are missing.
    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_conversations.get(),
            [this] { runDetached(reportFailedCounts(m_account.get(), m_conversations->refreshCounts())); });

    connect(m_shell.get(), &ui::AppShell::signedInWorkStarted, m_follower.get(),
            [this] { m_follower->setSignedIn(true); });
    connect(m_shell.get(), &ui::AppShell::signedInWorkEnded, m_follower.get(),
            [this] { m_follower->setSignedIn(false); });
    connect(m_shell.get(), &ui::AppShell::viewChanged, m_follower.get(), [this](ui::ShellView view) {
        using View = ui::ConversationFollower::View;
        // The follower tells orders and messages apart, the two views that hold a conversation
        // panel; the rest are alike to it.
        m_follower->setView(view == ui::ShellView::Orders     ? View::Orders
                            : view == ui::ShellView::Messages ? View::Messages
                                                              : View::Other);
    });
    ui::WindowActivity &activity = m_shell->windowActivity();
    m_follower->setActive(activity.active());
    connect(&activity, &ui::WindowActivity::activeChanged, m_follower.get(),
            &ui::ConversationFollower::setActive);
    connect(&m_shell->liveEvents(), &ui::LiveEventDispatcher::messageCreated, m_follower.get(),
            [this](const QJsonObject &event, const QString &channel) {
                // An event without a usable serviceOrderId is still passed on, with an empty order
                // id.
                const std::optional<QString> orderId =
                    ui::OrderJson::idText(event.value(QLatin1String("serviceOrderId")));
                m_follower->messageCreated(orderId.value_or(QString()), channel);
            });
}

// Runs a modal box and returns once it is answered. Only Yes confirms: closing the box or pressing
// Escape counts as No.
bool MainUi::confirmSignOut() {
    const auto answer = QMessageBox::question(this, windowTitle(),
                                              m_language->translate(QStringLiteral("account.logoutConfirm")));
    return answer == QMessageBox::Yes;
}

} // namespace quolm::app
