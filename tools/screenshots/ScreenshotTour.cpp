/*
 * Drives one real main window through a fixed series of screens and writes each as a PNG. A step
 * changes something, by a view switch, a click or a POST to a /dev/ path of the services, then
 * turns the event loop until the client's own state shows the change, and only then takes the
 * picture. run() signs in first, since the shoot functions work inside the signed-in layout, and
 * leaves the connection failures and the sign-out for last. All steps share the window, its stores
 * and the services' data, so several parts undo their changes before the next one begins. A screen
 * that does not reach its expected state mostly ends the tour with a message instead of yielding a
 * misleading picture.
 */
#include "ScreenshotTour.h"

#include "app/MainUi.h"
#include "async/SleepFor.h"
#include "common/Clock.h"
#include "common/Detached.h"
#include "ui/account/AccountStore.h"
#include "ui/account/PasswordConfirmDialog.h"
#include "ui/catalog/PriceListView.h"
#include "ui/catalog/ProductDetailDialog.h"
#include "ui/chat/ConversationPanel.h"
#include "ui/chat/ConversationStore.h"
#include "ui/chat/MessageListModel.h"
#include "ui/composer/ChatComposer.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/LiveUpdates.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignInScreen.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPreview.h"
#include "ui/support/PresalesChat.h"
#include "ui/support/PresalesState.h"
#include "ui/support/SupportOrderListView.h"
#include "ui/support/SupportOrdersTab.h"
#include "ui/support/SupportProgressPanel.h"
#include "ui/support/SupportView.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/TabStrip.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

namespace quolm::tools {

using ui::ShellView;

// m_folder stays at its default here; run() points it at the language and size folder before the
// first picture is saved.
ScreenshotTour::ScreenshotTour(QUrl services, QDir output)
    : m_services(std::move(services))
    , m_output(std::move(output)) {}

// Polls instead of blocking, because replies, timers and repaints in this thread need the event
// loop to turn. A condition that already holds returns true without processing any events. Passing
// a condition that is never true turns the call into a plain delay during which the interface
// stays alive.
bool ScreenshotTour::waitFor(const std::function<bool()> &condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Tested after the condition, so the events of the last round still count: a state reached
        // just as the time runs out is a success.
        if (deadline.hasExpired())
            return false;
        // processEvents() returns as soon as nothing is pending; the 20 ms only cap a busy round.
        // The short sleep below keeps an idle wait from spinning a processor core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Renders the widget itself, not the screen. Given the window, the picture shows what fits in it;
// given the page inside the scroll area, it shows the page at full height, including what is
// scrolled out of sight. Separate top-level windows are not part of it, which is why dialogs go
// through saveWithDialog().
bool ScreenshotTour::save(QWidget &widget, const QString &name) {
    // Let layouts and style changes settle before the picture is taken.
    waitFor([] { return false; }, 150);
    return widget.grab().save(m_folder.filePath(name + QStringLiteral(".png")));
}

// Sends JSON to the services and waits for the answer, so a caller can rely on the request having
// been handled before its next step. A path with a leading slash replaces any path in m_services.
bool ScreenshotTour::post(const QString &path, const QByteArray &body) {
    QNetworkAccessManager network;
    QNetworkRequest request(m_services.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, body);
    // The manager is a local variable and owns the reply, so the function must not return while a
    // request that matters is still under way. After 15 seconds it gives up and reports failure.
    const bool finished = waitFor([reply] { return reply->isFinished(); });
    // A reply that is still running also reports NoError, hence the test of finished first. Qt
    // turns HTTP statuses of 400 and above into errors, so a refused request gives false just as a
    // broken connection does.
    const bool ok = finished && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

bool ScreenshotTour::run(const QString &language, const QString &textSize, QString *error) {
    // Stores the reason and returns false in one expression. It writes through error directly, so
    // run() needs a valid pointer.
    auto fail = [error](const QString &what) {
        *error = what;
        return false;
    };
    // For example, "en" and "xlarge" give "en-xlarge", the folder name main.cpp prints after a
    // finished tour.
    const QString folderName = language + QLatin1Char('-') + textSize;
    // mkpath() also succeeds when the folder is already there, so a repeated tour writes over the
    // pictures of the same names.
    if (!m_output.mkpath(folderName))
        return fail(QStringLiteral("cannot create %1").arg(m_output.filePath(folderName)));
    m_folder = QDir(m_output.filePath(folderName));
    // The tour itself alters the services' data, such as the Google link, the chat deadline and
    // the planned faults, so the reset has to come before the window makes its first request.
    if (!post(QStringLiteral("/dev/reset")))
        return fail(QStringLiteral("the stand-in services did not reset"));

    // Declared before the window and therefore destroyed after it: the directory with the
    // preferences file outlasts its user and is removed when run() returns. The tour thus neither
    // reads nor changes a person's own preferences.
    QTemporaryDir preferencesDir;
    const QString preferencesPath = preferencesDir.filePath(QStringLiteral("preferences.ini"));
    {
        // The inner scope ends this object before the window is given the same path, so language
        // and text size are set before the interface is built.
        ui::Preferences preferences(preferencesPath);
        preferences.setValue(ui::CurrentLanguage::preferenceKey, language);
        preferences.setValue(ui::DeviceSettings::textSizeKey, textSize);
    }
    // Every tour starts signed out.
    ui::SessionStore sessionStore;
    ui::HostBridge bridge(nullptr, QStringLiteral("main"));
    app::MainUi::Setup setup;
    // Reduces the services' URL to its origin, without a path or a closing slash, so that API
    // paths can be appended to it.
    setup.config.coreApiBase = m_services.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
    setup.config.websiteOrigin = QUrl(setup.config.coreApiBase);
    setup.websiteHost = QStringLiteral("quolm.test");
    setup.preferencesPath = preferencesPath;
    // The simulated room of the stand-in services; without a sound server
    // it still connects.
    setup.makeAudioKit = [origin = m_services](ui::HttpClient &http) -> std::unique_ptr<ui::AudioRoomKit> {
        // origin is a copy captured with the lambda, so the factory does not depend on this object
        // when it is called later.
        return std::make_unique<ui::SimulatedRoomKit>(http, origin);
    };
    // Takes over setup, which must be complete by now. The session store and the bridge are
    // declared earlier, so they outlive the window.
    app::MainUi window(bridge, sessionStore, std::move(setup), SystemClock::instance());
    window.setWindowTitle(QStringLiteral("Quolm Raruri"));
    window.resize(1280, 800);
    window.show();
    window.start();
    ui::AppShell &shell = window.shell();
    using Phase = ui::SignInController::Phase;

    if (!waitFor([&] { return shell.signIn().phase() == Phase::SignedOut; }))
        return fail(QStringLiteral("the sign-in screen never came up"));
    if (!save(window, QStringLiteral("signin")))
        return fail(QStringLiteral("cannot write the sign-in screenshot"));

    // Raises the screen's own signal instead of typing into the form, so whatever is connected to
    // it runs as for a real submission.
    Q_EMIT shell.signInScreen().passwordSubmitted(QStringLiteral("demo@quolm.test"),
                                                  QStringLiteral("demo-password"));
    // The phase alone is not enough: the orders and the live channel come up separately, and a
    // picture taken before them could show the client as offline or still connecting.
    if (!waitFor([&] {
            return shell.signIn().phase() == Phase::SignedIn && window.orders().reachable() &&
                   shell.liveStatus() == QLatin1String("connected");
        }))
        return fail(QStringLiteral("signing in did not reach the live signed-in layout"));

    // The view's name serves as the file name, so a view added to allShellViews gets its picture
    // without a change here.
    for (const ShellView view : ui::allShellViews) {
        shell.switchView(view);
        if (!save(window, ui::shellViewName(view)))
            return fail(QStringLiteral("cannot write the %1 screenshot").arg(ui::shellViewName(view)));
    }

    // The settings view in full, with the About & updates panel open.
    shell.switchView(ShellView::Settings);
    // Looked up by type alone, so this relies on the About section being the one Qt finds first in
    // the layout.
    if (auto *about = shell.signedInLayout().findChild<ui::CollapsibleSection *>())
        about->setExpanded(true);
    QWidget *page = shell.signedInLayout().mainArea()->widget();
    if (!save(*page, QStringLiteral("settings-full")))
        return fail(QStringLiteral("cannot write the full settings screenshot"));

    // The orders: an order in progress, one awaiting confirmation with its
    // screenshots, and the problem report open, each as the whole page.
    shell.switchView(ShellView::Orders);
    ui::OrderStore &orders = window.orders();
    // Selects the order, lets prepare act on its page and looks the page up last, so the picture
    // shows whatever the area holds by then. An empty prepare is skipped, because calling an empty
    // std::function throws.
    const auto shootOrder = [&](const QString &id, const QString &name,
                                const std::function<void()> &prepare) {
        orders.selectOrder(id);
        if (prepare)
            prepare();
        QWidget *page = shell.signedInLayout().mainArea()->widget();
        return page && save(*page, name);
    };
    if (!shootOrder(QStringLiteral("so_20418"), QStringLiteral("orders-detail"), {}))
        return fail(QStringLiteral("cannot write the order detail screenshot"));
    // The review panel is looked up once, right after the order is selected; only its visibility
    // is waited for. A missing toggle does not stop the tour, and the picture then shows the
    // section as it stands.
    const auto openScreenshots = [&] {
        auto *review = shell.signedInLayout().findChild<QWidget *>(QStringLiteral("completionReview"));
        waitFor([review] { return review && review->isVisible(); });
        if (auto *disclosure = review ? review->findChild<QAbstractButton *>(
                                            QStringLiteral("completionReviewScreenshotsToggle"))
                                      : nullptr)
            disclosure->click();
        // No state is polled for the opened screenshots, so they get a fixed half second, on top
        // of the 150 ms that save() adds.
        waitFor([] { return false; }, 500);
    };
    if (!shootOrder(QStringLiteral("30406"), QStringLiteral("orders-review"), openScreenshots))
        return fail(QStringLiteral("cannot write the completion review screenshot"));
    const auto openReport = [&] {
        if (auto *report =
                shell.signedInLayout().findChild<QPushButton *>(QStringLiteral("orderReportIssue")))
            report->click();
    };
    if (!shootOrder(QStringLiteral("so_20418"), QStringLiteral("orders-report"), openReport))
        return fail(QStringLiteral("cannot write the problem report screenshot"));
    // Clears the selection, so the following parts do not start with an order open.
    orders.selectOrder({});

    if (!shootCatalog(window))
        return fail(QStringLiteral("cannot write the home and price list screenshots"));

    if (!shootChat(window))
        return fail(QStringLiteral("cannot write the chat screenshots"));

    // Support: the pre-sales chat with its files and refunds, a file's
    // preview, and the orders tab.
    if (!shootSupport(window))
        return fail(QStringLiteral("cannot write the support screenshots"));

    // Voice: not ready, the rooms, in a room with push-to-talk, and the
    // dock under another view, connected and reconnecting.
    if (!shootVoice(window))
        return fail(QStringLiteral("cannot write the voice screenshots"));

    // The account: Google linked (the demo account) with the password
    // dialog open over it, then not linked, then a save the website refuses.
    if (!shootAccount(window))
        return fail(QStringLiteral("cannot write the account screenshots"));

    // The connection states: the live socket gone, then the services too.
    shell.switchView(ShellView::Home);
    // No reconnection while the picture is taken.
    shell.liveUpdates().setRetryWait([](std::chrono::milliseconds, quolm::AbortSignal signal) {
        // Ignores the delay asked for: an hour far exceeds the 15-second waits below, so the
        // channel stays disconnected for both pictures. The signal is passed on so that an abort
        // can still end the sleep.
        return quolm::sleepFor(std::chrono::hours(1), std::move(signal));
    });
    shell.liveUpdates().start();
    // The drop below needs a live socket to act on, so the connection has to be up first.
    if (!waitFor([&] { return shell.liveStatus() == QLatin1String("connected"); }))
        return fail(QStringLiteral("the live channel did not come back"));
    post(QStringLiteral("/dev/realtime/drop"));
    if (!waitFor([&] { return shell.liveStatus() == QLatin1String("disconnected"); }))
        return fail(QStringLiteral("the dropped socket was not noticed"));
    save(window, QStringLiteral("home-syncing"));
    post(QStringLiteral("/dev/orders/availability"), R"({"available": false})");
    // With the live socket gone, an explicit load makes the store find out now that the service is
    // unavailable; reachable() turning false is the sign of it.
    auto reload = window.orders().loadAll();
    if (!waitFor([&] { return !window.orders().reachable(); }))
        return fail(QStringLiteral("the unreachable order service was not noticed"));
    save(window, QStringLiteral("home-offline"));
    post(QStringLiteral("/dev/orders/availability"), R"({"available": true})");
    // Answers the sign-out question in advance. It has to be set before signOut(), since nobody is
    // there to confirm.
    shell.signIn().setSignOutConfirmation([] { return true; });
    shell.signIn().signOut();
    // Gives the sign-out time to finish before the window is destroyed. Its outcome does not
    // decide the result, as the pictures have been taken by then.
    waitFor([&] { return shell.signIn().phase() == Phase::SignedOut; });
    return true;
}

bool ScreenshotTour::shootChat(app::MainUi &window) {
    ui::AppShell &shell = window.shell();
    ui::ConversationStore &store = window.conversations();
    // page and panel are functions, not stored pointers, so each use finds the widget that is
    // current after a conversation change.
    const auto page = [&shell]() -> QWidget * { return shell.signedInLayout().mainArea()->widget(); };
    const auto panel = [&shell] { return shell.signedInLayout().findChild<ui::ConversationPanel *>(); };
    // Waits for the panel, the right conversation and its messages. Without the key comparison,
    // the messages of the previously open conversation could pass for the new ones. A conversation
    // with no messages would time out, so this suits only channels that have some.
    const auto open = [&](const QString &orderId, const QString &channel) {
        window.openConversation(orderId, channel);
        return waitFor([&] {
            return panel() &&
                   store.conversationKey() == ui::ConversationStore::conversationKeyOf(orderId, channel) &&
                   !store.messages().isEmpty();
        });
    };

    // Open until tomorrow at this time.
    const QString until = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
    // The deadline is computed from the current time, so the team chat is writable whenever the
    // tour runs. It is set before the chat is opened, so that the client loads the order with it.
    if (!post(QStringLiteral("/dev/orders/chat"),
              QStringLiteral(R"({"id": "so_20418", "teamChatWritableUntil": "%1"})").arg(until).toUtf8()) ||
        !open(QStringLiteral("so_20418"), QStringLiteral("team")) ||
        !save(*page(), QStringLiteral("messages-team")))
        return false;

    if (!open(QStringLiteral("so_20433"), QStringLiteral("support")))
        return false;
    // Does not use open(), because this picture depends on the policy note being shown, not on
    // messages being present.
    window.openConversation(QStringLiteral("so_20433"), QStringLiteral("team"));
    if (!waitFor([&] { return panel() && panel()->policyNote()->isVisible(); }) ||
        !save(*page(), QStringLiteral("messages-readonly")))
        return false;

    const QByteArray refused =
        R"({"method": "POST", "path": "/api/v1/orders/so_20418/messages", "status": 503})";
    // The fault names only a POST to this order's messages, so it is aimed at the send below. It
    // must be in place before submit().
    if (!post(QStringLiteral("/dev/faults"), refused) ||
        !open(QStringLiteral("so_20418"), QStringLiteral("team")))
        return false;
    // Enters the text through the editor, as typing would, so the composer holds an ordinary draft
    // when it is submitted.
    QPlainTextEdit *input = panel()->composer().input();
    input->setFocus();
    input->insertPlainText(QStringLiteral("Can we start half an hour later tonight?"));
    panel()->composer().submit();
    if (!waitFor([&] { return store.shownSendFailed(); }) ||
        !save(*page(), QStringLiteral("messages-failed")))
        return false;

    if (!open(QStringLiteral("so_20421"), QStringLiteral("team")))
        return false;
    ui::MessageListModel &messages = panel()->model();
    // A message in sight: the third newest, in Japanese.
    const int row = messages.rowCount() - 3;
    // With 12 messages, for instance, the row is 9, the third from the end, as rows count from 0.
    // The conversation needs at least three messages for the row to exist.
    messages.toggleTranslation(row);
    // The translation may arrive later than the toggle, so the model's role is polled, not
    // assumed.
    if (!waitFor([&] { return messages.index(row).data(ui::MessageListModel::TranslatedRole).toBool(); }) ||
        !save(*page(), QStringLiteral("messages-translation")))
        return false;
    window.orders().selectOrder({});
    return true;
}

bool ScreenshotTour::shootSupport(app::MainUi &window) {
    ui::AppShell &shell = window.shell();
    shell.showPresales();
    ui::SupportView *view = window.supportView();
    // Gives null while the view is absent, so the conditions below can be polled before the chat
    // exists.
    const auto chat = [&] { return view ? view->presales() : nullptr; };
    // The four messages and two progress items make sure that both the history and the panel are
    // filled; the demo data has to provide at least that many.
    if (!waitFor([&] {
            return chat() && !chat()->state().accountKey().isEmpty() &&
                   chat()->state().messages().size() >= 4 && chat()->progress().items().size() >= 2;
        }) ||
        !save(window, QStringLiteral("support-presales")))
        return false;
    // The whole page: the history down to the PDF, the picker and the
    // composer.
    if (!save(*shell.signedInLayout().mainArea()->widget(), QStringLiteral("support-presales-page")))
        return false;

    // The image of the staff's first answer.
    const QList<ui::SupportMessage> &messages = chat()->state().messages();
    // Opens the first message whose leading attachment is an image, then stops. If there is none,
    // no preview appears and the wait below fails the tour.
    for (const ui::SupportMessage &message : messages) {
        if (!message.attachments.isEmpty() && message.attachments.first().isImage()) {
            chat()->historyFiles().open(message.attachments.first());
            break;
        }
    }
    ui::AttachmentPreview *preview = nullptr;
    // The condition assigns preview as it polls. When it holds, the pointer is set and the widget
    // visible, so the next operand may dereference it.
    if (!waitFor([&] { return (preview = chat()->historyFiles().preview()) && preview->isVisible(); }) ||
        !saveWithDialog(window, *preview, QStringLiteral("support-image")))
        return false;
    preview->close();

    view->tabs()->button(ui::SupportView::ordersTab)->click();
    if (!waitFor([&] { return view->orders()->list()->model()->rowCount() > 0; }) ||
        !save(window, QStringLiteral("support-orders")))
        return false;
    // Puts the support view back on the pre-sales tab before leaving it.
    view->showPresalesTab();
    shell.switchView(ShellView::Home);
    return true;
}

bool ScreenshotTour::saveWithDialog(QWidget &window, QWidget &dialog, const QString &name) {
    // The dialog is a see-through window of its own over the main window:
    // its backdrop and panel are painted over the window's picture, as a
    // compositing window manager would show them.
    waitFor([] { return false; }, 150);
    QPixmap picture = window.grab();
    {
        // The scope ends the painter before the pixmap is saved; a pixmap should not be in use by
        // an active painter at that point.
        QPainter painter(&picture);
        // Translates the dialog's top left corner from screen to window coordinates. With the
        // window's content at (100, 50) and the dialog at (300, 200), it is drawn at (200, 150);
        // whatever reaches beyond the window's picture is cut off.
        painter.drawPixmap(window.mapFromGlobal(dialog.mapToGlobal(QPoint(0, 0))), dialog.grab());
    }
    return picture.save(m_folder.filePath(name + QStringLiteral(".png")));
}

bool ScreenshotTour::shootCatalog(app::MainUi &window) {
    ui::AppShell &shell = window.shell();
    shell.switchView(ShellView::Home);
    // Finds widgets by object name, so these names must match the ones set in the interface. A
    // mismatch shows up as a timeout, not as a build error.
    const auto found = [&shell](const char *name) {
        return shell.signedInLayout().findChild<QWidget *>(QString::fromLatin1(name));
    };
    if (!waitFor([&] {
            auto *number = qobject_cast<QLabel *>(found("homeOrderNumber"));
            return number && !number->text().isEmpty() && number->isVisible();
        }) ||
        !save(window, QStringLiteral("home-order")))
        return false;

    const auto prices = [&shell] { return shell.signedInLayout().findChild<ui::PriceListView *>(); };
    // Both tests of the state matter: after a change from "all" to "fun", the catalogue already
    // held could satisfy the first while the new one is still loading.
    const auto loaded = [&] {
        return waitFor(
            [&] { return prices() && prices()->state().shownCatalog() && !prices()->state().loading(); });
    };
    shell.showPriceList(QStringLiteral("all"));
    if (!loaded() || !save(window, QStringLiteral("prices-all")))
        return false;
    shell.showPriceList(QStringLiteral("fun"));
    if (!loaded() || !save(window, QStringLiteral("prices-fun")))
        return false;

    // Returns to the full list, so that the dialog is not pictured over the narrowed one.
    shell.showPriceList(QStringLiteral("all"));
    prices()->state().openDetail(1201);
    ui::ProductDetailDialog *dialog = nullptr;
    if (!waitFor([&] { return (dialog = prices()->detailDialog()) && dialog->isVisible(); }) ||
        !saveWithDialog(window, *dialog, QStringLiteral("prices-detail")))
        return false;
    dialog->reject();
    return true;
}

bool ScreenshotTour::shootAccount(app::MainUi &window) {
    ui::AppShell &shell = window.shell();
    ui::AccountStore &account = window.account();
    shell.switchView(ShellView::Profile);
    const auto page = [&shell]() -> QWidget * { return shell.signedInLayout().mainArea()->widget(); };
    const auto button = [&shell](const char *name) {
        return shell.signedInLayout().findChild<QPushButton *>(QString::fromLatin1(name));
    };
    // The steps below read the profile's contents, so it has to be loaded first.
    if (!waitFor([&] { return account.websiteProfile().has_value(); }))
        return false;

    QPushButton *unlink = button("accountGoogleButton");
    if (!unlink)
        return false;
    unlink->click();
    ui::PasswordConfirmDialog *dialog = nullptr;
    if (!waitFor([&] {
            return (dialog = window.findChild<ui::PasswordConfirmDialog *>()) && dialog->isVisible();
        }))
        return false;
    if (!saveWithDialog(window, *dialog, QStringLiteral("profile-password")))
        return false;
    // Dismisses the dialog without a password, so this click unlinks nothing; the unlinked state
    // is set on the services instead.
    dialog->reject();

    if (!post(QStringLiteral("/dev/account"), R"({"googleLinked": false})"))
        return false;
    // The client still holds the profile with the link, so it has to fetch it again to notice the
    // change.
    auto reload = account.loadWebsiteProfile();
    if (!waitFor([&] { return !account.websiteProfile()->identity(QStringLiteral("google")); }) ||
        !save(*page(), QStringLiteral("profile-unlinked")))
        return false;

    const QByteArray refused =
        R"({"method": "PATCH", "path": "/api/v1/account/profile", "status": 400, "error": "DISPLAY_NAME_INVALID"})";
    if (!post(QStringLiteral("/dev/faults"), refused))
        return false;
    account.setEditText(QStringLiteral("Dana the Great"));
    if (QPushButton *saveName = button("accountSaveDisplayName"))
        saveName->click();
    // Not being busy is also true before the request starts; the message shows that the answer has
    // come. If the save button was not found, no message appears and the wait fails.
    if (!waitFor([&] { return !account.busy() && !account.message().empty(); }))
        return false;
    return save(*page(), QStringLiteral("profile-failure"));
}

bool ScreenshotTour::shootVoice(app::MainUi &window) {
    ui::AppShell &shell = window.shell();
    ui::VoiceFlow &flow = window.voiceFlow();
    const auto page = [&shell]() -> QWidget * { return shell.signedInLayout().mainArea()->widget(); };
    // The refresh runs detached, so its outcome is read from the flow's state instead of a return
    // value.
    const auto refreshed = [&] {
        runDetached(flow.refreshVoiceRooms());
        return waitFor([&] { return !flow.state().roomsLoading; });
    };

    if (!post(QStringLiteral("/dev/voice"), R"({"signerConfigured": false})"))
        return false;
    shell.switchView(ShellView::Voice);
    // Checks desktopReady before saving, so that a picture named "notready" cannot show a ready
    // client. The next step makes the opposite check.
    if (!refreshed() || flow.state().desktopReady || !save(*page(), QStringLiteral("voice-notready")))
        return false;

    if (!post(QStringLiteral("/dev/voice"), R"({"signerConfigured": true})") || !refreshed() ||
        !flow.state().desktopReady || !save(*page(), QStringLiteral("voice-rooms")))
        return false;

    // A steady network report, so the strip shows figures.
    if (!post(QStringLiteral("/dev/voice/network"),
              R"({"quality": 2, "rttMs": 48, "loss": 1, "reportIntervalMs": 100})"))
        return false;
    runDetached(flow.joinOrderVoice(QStringLiteral("so_20418")));
    // The connected state and the cleared joiningKey together mark the join as finished.
    if (!waitFor([&] {
            return flow.state().snapshot.state == QLatin1String("connected") && !flow.state().joiningKey;
        }))
        return false;
    runDetached(flow.togglePushToTalk());
    // Once push-to-talk is on, the microphone is expected to be muted until the key is held. The
    // round-trip figure comes with a network report, so it is awaited too.
    if (!waitFor(
            [&] { return flow.state().snapshot.muted && flow.state().snapshot.uplinkRttMs.has_value(); }) ||
        !save(window, QStringLiteral("voice-connected")))
        return false;

    shell.switchView(ShellView::Home);
    if (!save(window, QStringLiteral("dock-connected")))
        return false;
    // The 30-second interruption outlasts the wait of at most 15 seconds and the settling time in
    // save(), so the dock is still reconnecting when it is pictured.
    if (!post(QStringLiteral("/dev/voice/network"), R"({"interruptSeconds": 30})") ||
        !waitFor([&] { return flow.state().snapshot.reconnecting; }) ||
        !save(window, QStringLiteral("dock-reconnecting")))
        return false;

    // Ends the interruption at once instead of sitting it out, so that leaving the room happens on
    // a working connection.
    if (!post(QStringLiteral("/dev/voice/network"), R"({"interruptSeconds": 0, "reportIntervalMs": 2000})"))
        return false;
    // The second toggle cancels the first, so push-to-talk does not stay on after the tour's voice
    // part.
    runDetached(flow.togglePushToTalk());
    runDetached(flow.leaveVoice());
    // Waits until the room has been left; otherwise the voice dock could appear in the pictures
    // that follow.
    return waitFor(
        [&] { return flow.state().snapshot.state == QLatin1String("idle") && !flow.state().joiningKey; });
}

} // namespace quolm::tools
