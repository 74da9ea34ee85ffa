// Native notifications of the main window inside a real Host: the Host's
// command set and its D-Bus notification service, the UI layer in the Host's
// main window, the stand-in services, and a notification server on the
// test's private session bus. What is posted for team, support and pre-sales
// messages and order changes while the window is in the background, what is
// not, and where a click leads.

#include "DevServer.h"
#include "FaultPlan.h"
#include "app/MainUi.h"
#include "common/WindowLabels.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostConfig.h"
#include "host/HostWindow.h"
#include "platform/linux/DBusNotificationService.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeNotificationServer.h"
#include "support/MainUiFixture.h"
#include "ui/chat/ConversationStore.h"
#include "ui/notifications/ActivityNotifier.h"
#include "ui/orders/OrderStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/support/SupportView.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Order #10418 of the demo account.
const QString order = QStringLiteral("so_20418");
// Handed to the notification service and expected back in each posted notification. The message
// bodies in the tables spell out the same name, so both change together.
const QString appName = QStringLiteral("Quolm Raruri");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test causes something through a /dev endpoint, then reads what the notification server
// recorded from position m_seen on. init() builds a new Host and UI for each row, while the server
// and the D-Bus service last for the whole run.
class ActivityNotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Theme::install(*qApp);
        // The server has to be on the bus before a notification is sent. A desktop's own session
        // bus normally has a notification server already, hence the private one.
        QVERIFY2(m_server.registerOnSessionBus(), "run this test under dbus-run-session");
        m_notifications = std::make_unique<platform::DBusNotificationService>(
            appName, QStringLiteral("com.ruruzovided.client"));
    }

    void init() {
        // A failed start skips the cleanup: what it left goes now.
        cleanup();
        // The server outlives the rows, so a refusal set by an earlier row would otherwise still
        // apply here.
        m_server.failWith({});
        host::HostPlatform platform{m_notifications.get(), [] { return true; }, [](int) {}};
        // The session survives in the vault, as inside the client.
        m_credentials = std::make_unique<test::FakeCredentialStore>();
        // The Host gets a plain pointer, so the store has to outlive it. The store is new for each
        // row, which keeps a session from passing to the next one, and the old Host was already
        // gone when the old store was replaced.
        platform.credentials = m_credentials.get();
        m_host = std::make_unique<host::Host>(host::ApplicationContext::build(host::HostConfig::fromBuild()),
                                              std::move(platform));
        QString error;
        // Stays false if the Host never calls back, so the check below catches that case as well
        // as a UI that fails to start.
        bool started = false;
        m_host->start([&](host::HostWindow &window, HostChannel &channel) {
            // Mounting comes before start(): the UI needs the Host's window and channel, and the
            // function that puts its page into that window.
            m_app.mountInHost(window, channel, [&window](QWidget *page) { window.setPage(page); });
            started = m_app.start(&error);
        });
        QVERIFY2(started, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        m_app.signIn();
        // A notification depends on the account, the order list and the live connection, so all
        // three are awaited before a test begins.
        QTRY_VERIFY(!m_app.ui().conversations().accountKey().isEmpty());
        // The order number in the texts comes from this list. Without the order in it, a message
        // would speak of "Order #—".
        QTRY_VERIFY(!m_app.ui().orders().orders().isEmpty());
        QTRY_COMPARE(m_app.shell().liveStatus(), QStringLiteral("connected"));
        // The server keeps what earlier rows posted. With 3 recorded so far, m_seen is 3 and the
        // next notification to look at is the one at index 3.
        m_seen = m_server.posted().size();
    }

    // Also called from init() and from the test without the Host, so it has to do no harm when
    // nothing is running.
    void cleanup() {
        // The UI layer lives in the Host's window: it goes first.
        m_app.stop();
        m_host.reset();
    }

    // Each kind with the window in the tray: one notification, and its click
    // brings the window back on the place it speaks of.
    void eachKindIsPostedAndItsClickLeadsThere_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("an order's team message")
            << "team"
            << "New team message"
            << "Order #10418 · Kestrel sent you a new message. Open Quolm Raruri to view it.";
        QTest::newRow("an order's support message")
            << "support"
            << "New support message"
            << "Order #10418 · Mira · Quolm Support sent you a new message. Open Quolm Raruri to view it.";
        QTest::newRow("a pre-sales reply") << "presales"
                                           << "New support message"
                                           << "Pre-sales messages";
        QTest::newRow("an order that moved on") << "advance"
                                                << "Order #10418 updated"
                                                << "Status changed to Target reached.";
    }

    void eachKindIsPostedAndItsClickLeadsThere() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // None of the clicks leads to Home, so the view found afterwards can only come from the
        // click.
        m_app.shell().switchView(ShellView::Home);
        toTray();
        if (kind == QLatin1String("team"))
            QVERIFY(post(QStringLiteral("team"), QStringLiteral("team")));
        else if (kind == QLatin1String("support"))
            QVERIFY(post(QStringLiteral("support"), QStringLiteral("support")));
        else if (kind == QLatin1String("presales"))
            QVERIFY(dev("/dev/support/reply", {{"message", "We can start at nine."}}));
        else
            QVERIFY(dev("/dev/orders/advance", {{"id", order}}));

        // After a timeout this is an empty record, and the comparisons that follow fail on it.
        const test::FakeNotificationServer::Posted posted = nextPosted();
        QCOMPARE(posted.appName, appName);
        QCOMPARE(posted.summary, title);
        if (kind == QLatin1String("support") || kind == QLatin1String("team")) {
            // The sender is whoever the stand-in answers as.
            QVERIFY2(posted.body.startsWith(QStringLiteral("Order #10418 · ")), qPrintable(posted.body));
            QVERIFY(posted.body.endsWith(
                QStringLiteral(" sent you a new message. Open Quolm Raruri to view it.")));
        } else if (kind == QLatin1String("advance")) {
            QVERIFY2(posted.body.startsWith(QStringLiteral("Status changed to ")), qPrintable(posted.body));
        } else {
            QCOMPARE(posted.body, body);
        }
        // By the desktop notification standard, "default" is the action of a click on the
        // notification itself. It has to be offered for such a click to be reported.
        QVERIFY(posted.actions.contains(QStringLiteral("default")));

        // The id ties the click to this one notification, and through it to the place the window
        // should open.
        m_server.invokeAction(posted.id, QStringLiteral("default"));
        // The click travels over D-Bus, so its effect is awaited. Being visible is not enough: the
        // window must also not be minimized and must be the active one.
        QTRY_VERIFY(window()->isVisible());
        QVERIFY(!window()->isMinimized());
        QTRY_VERIFY(window()->isActiveWindow());
        if (kind == QLatin1String("support") || kind == QLatin1String("team")) {
            QTRY_COMPARE(m_app.shell().currentView(), ShellView::Messages);
            QCOMPARE(m_app.ui().chatChannel(), kind);
            // Wrapped in an optional because QCOMPARE wants the same type on both sides. An order
            // not selected at all would fail here too.
            QCOMPARE(m_app.ui().orders().selectedOrderId(), std::optional<QString>(order));
        } else if (kind == QLatin1String("presales")) {
            QTRY_COMPARE(m_app.shell().currentView(), ShellView::Support);
            // The support view has more than one tab, so reaching the view alone would not show
            // that the click found the pre-sales messages.
            QCOMPARE(m_app.ui().supportView()->currentTab(), SupportView::presalesTab);
        } else {
            QTRY_COMPARE(m_app.shell().currentView(), ShellView::Orders);
            QCOMPARE(m_app.ui().orders().selectedOrderId(), std::optional<QString>(order));
        }
        // Nothing else was posted meanwhile.
        QTest::qWait(100);
        // nextPosted() has moved m_seen past the one notification, so equal numbers mean there was
        // exactly one.
        QCOMPARE(m_server.posted().size(), m_seen);
    }

    void postingFollowsItsConditions_data() {
        QTest::addColumn<QString>("condition");
        // Whether a notification is shown. In the refused row it is false although the server does
        // receive one request.
        QTest::addColumn<bool>("posted");
        QTest::newRow("window looked at") << "active" << false;
        QTest::newRow("preference off") << "off" << false;
        // Changes nothing beyond hiding the window, and so shows that notifications are on until
        // the customer turns them off.
        QTest::newRow("no stored preference") << "default" << true;
        // What counts is whether the window is active, not whether it can be seen.
        QTest::newRow("shown behind another window") << "behind" << true;
        QTest::newRow("the customer's own message") << "own" << false;
        QTest::newRow("the desktop refuses") << "refused" << false;
        QTest::newRow("signed out during the request") << "signOut" << false;
    }

    void postingFollowsItsConditions() {
        QFETCH(QString, condition);
        QFETCH(bool, posted);
        // Declared outside the branches, so that in the "behind" row it stays open and active
        // until the test ends.
        QWidget other;
        if (condition == QLatin1String("active")) {
            QApplication::setActiveWindow(window());
            QTRY_VERIFY(m_app.shell().windowActivity().active());
        } else if (condition == QLatin1String("behind")) {
            // Visible, but the customer works in another window.
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
            QVERIFY(window()->isVisible());
            // Waits until the client itself has noticed. A message sent earlier could still find
            // the window counted as active.
            QTRY_VERIFY(!m_app.shell().windowActivity().active());
        } else {
            toTray();
        }
        if (condition == QLatin1String("off"))
            m_app.ui().settings().setNotificationsEnabled(false);
        // The call to show a notification is answered with this D-Bus error instead of an id.
        if (condition == QLatin1String("refused"))
            m_server.failWith(QStringLiteral("org.freedesktop.Notifications.Error.Refused"));
        if (condition == QLatin1String("signOut")) {
            // The messages come, but only after the account is gone. The
            // stand-in holds the answer in a local event loop of this
            // thread: the sign-out comes from a timer, which runs inside it.
            QVERIFY(dev("/dev/faults", {{"method", "GET"},
                                        {"path", "/api/v1/orders/" + order + "/messages"},
                                        {"passThrough", true},
                                        {"delayMs", 600},
                                        {"times", 0}}));
            // A child of the shell, so it goes with the UI if the request never comes.
            auto *watch = new QTimer(&m_app.shell());
            connect(watch, &QTimer::timeout, watch, [this, watch] {
                // Zero means the client has not asked for the messages yet. Signing out now would
                // test a request that was never sent.
                if (heldRequests() == 0)
                    return;
                // The timer repeats, so it removes itself before the sign-out and the sign-out
                // happens once.
                watch->deleteLater();
                m_app.shell().signIn().signOut();
            });
            // Looks every 5 ms, which leaves plenty of the 600 ms hold for signing out while the
            // request is still open.
            watch->start(5);
        }
        // A message from "client" is the customer's own. It goes through the same endpoint and
        // event as one from the team, and only the sender differs.
        QVERIFY(post(QStringLiteral("team"),
                     condition == QLatin1String("own") ? QStringLiteral("client") : QStringLiteral("team")));
        if (condition == QLatin1String("signOut")) {
            QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
            // The request was on its way when the account went.
            QCOMPARE(heldRequests(), 1);
        }
        // Reading the notification moves m_seen on by one, which the count below relies on.
        if (posted) {
            const test::FakeNotificationServer::Posted shown = nextPosted();
            QCOMPARE(shown.summary, QStringLiteral("New team message"));
        }
        // A refusal is one call: nothing is tried again.
        QTest::qWait(condition == QLatin1String("signOut") ? 900 : 400);
        // With m_seen at 5, the refused row expects 6 records, since the attempt is recorded too,
        // and the other rows expect 5. The sign-out row has waited 900 ms by now, longer than the
        // 600 ms its answer was held.
        const qsizetype expected = m_seen + (condition == QLatin1String("refused") ? 1 : 0);
        QCOMPARE(m_server.posted().size(), expected);
        if (condition == QLatin1String("refused")) {
            // A notification that is shown has an id above zero, so 0 marks the request that was
            // refused.
            QCOMPARE(m_server.posted().last().id, 0u);
            // Nothing of the refusal shows in the window.
            QVERIFY(!window()->isVisible());
        }
    }

    // What a message notification says of the order and the sender.
    void theMessageBodyNamesOrderAndSender_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("body");
        QTest::newRow("a named sender")
            << true << "Kestrel"
            << "Order #10418 · Kestrel sent you a new message. Open Quolm Raruri to view it.";
        // An empty name is replaced by "Quolm", so the sentence still has a sender.
        QTest::newRow("a sender without a name")
            << true << ""
            << "Order #10418 · Quolm sent you a new message. Open Quolm Raruri to view it.";
        // The number comes from the client's own list. For an order it does not hold, a dash takes
        // its place and the message is still announced.
        QTest::newRow("an order not in the list")
            << false << "Nova"
            << "Order #— · Nova sent you a new message. Open Quolm Raruri to view it.";
    }

    void theMessageBodyNamesOrderAndSender() {
        QFETCH(bool, listed);
        QFETCH(QString, sender);
        QFETCH(QString, body);
        QString orderId = order;
        if (!listed) {
            // Made without an event: the client's list does not know it.
            const auto created = m_app.services().send("POST", QStringLiteral("/dev/orders/create"), "{}");
            QCOMPARE(created.status, 200);
            // A missing step in this chain gives an empty object or text, not an error, so the
            // check for an empty id below covers a badly formed answer as well.
            orderId = QJsonDocument::fromJson(created.body)
                          .object()
                          .value("order")
                          .toObject()
                          .value("id")
                          .toString();
            QVERIFY(!orderId.isEmpty());
        }
        toTray();
        // Sent directly because post() is tied to the demo order and names no sender, and both
        // vary here.
        QVERIFY(dev("/dev/messages/post", {{"order", orderId},
                                           {"channel", "team"},
                                           {"from", "team"},
                                           {"message", "Queue is up."},
                                           {"senderDisplayName", sender}}));
        const test::FakeNotificationServer::Posted posted = nextPosted();
        QCOMPARE(posted.summary, QStringLiteral("New team message"));
        // The test chose the sender, so the whole sentence can be compared.
        QCOMPARE(posted.body, body);
    }

    // The order-change body: the first change that applies.
    void anOrderChangeSaysWhatChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        // The title is left empty because the number of a new order is known only once the order
        // has been made.
        QTest::newRow("an order new to the list") << "new"
                                                  << ""
                                                  << "Status changed to Pending confirmation.";
        // The order is brought to 30% first, so the step to 40% is growth and the status stays as
        // it was.
        QTest::newRow("only the progress grew") << "progress"
                                                << "Order #10418 updated"
                                                << "Service progress is now 40%.";
        QTest::newRow("the team changed") << "team"
                                          << "Order #10418 updated"
                                          << "Your service team was updated. 1 member(s) are now assigned.";
    }

    void anOrderChangeSaysWhatChanged() {
        QFETCH(QString, change);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // Looked at while the order is set up: nothing is posted for that.
        QApplication::setActiveWindow(window());
        QTRY_VERIFY(m_app.shell().windowActivity().active());
        // The client must hold 30% before the window is hidden. Otherwise it would have no known
        // value to compare the 40% with.
        if (change == QLatin1String("progress")) {
            QVERIFY(dev("/dev/orders/progress", {{"id", order}, {"progressPercent", 30}}));
            QTRY_COMPARE(progressOf(order), 30);
        }
        QString orderId = order;
        if (change == QLatin1String("new")) {
            const auto created = m_app.services().send("POST", QStringLiteral("/dev/orders/create"), "{}");
            QCOMPARE(created.status, 200);
            const QJsonObject made = QJsonDocument::fromJson(created.body).object().value("order").toObject();
            orderId = made.value("id").toString();
            // Read through QVariant, so the number comes out as text whether the answer holds it
            // as a number or as a string. QJsonValue::toString() gives an empty text for a number.
            title = QStringLiteral("Order #%1 updated").arg(made.value("wooOrderId").toVariant().toString());
        }
        toTray();
        // Counted again after the setup, so that nextPosted() waits for the change made below and
        // not for something from before.
        m_seen = m_server.posted().size();
        // The order was made without the client hearing of it, so this change is the first the
        // client learns of the order.
        if (change == QLatin1String("new"))
            QVERIFY(dev("/dev/orders/advance", {{"id", orderId}}));
        else if (change == QLatin1String("progress"))
            QVERIFY(dev("/dev/orders/progress", {{"id", order}, {"progressPercent", 40}}));
        else
            QVERIFY(dev("/dev/orders/team",
                        {{"id", order}, {"members", QJsonArray{QJsonObject{{"displayName", "Rook"}}}}}));
        const test::FakeNotificationServer::Posted posted = nextPosted();
        QCOMPARE(posted.summary, title);
        if (change == QLatin1String("new"))
            QVERIFY2(posted.body.startsWith(QStringLiteral("Status changed to ")), qPrintable(posted.body));
        else
            QCOMPARE(posted.body, body);
    }

    // Click data that asks for nothing is ignored; data naming an order
    // with a kind not known brings the window back and changes no view.
    void clicksThatAskForNothing_data() {
        QTest::addColumn<QJsonValue>("data");
        // Whether the window comes back from the tray. The view and the selected order stay as
        // they were in all rows.
        QTest::addColumn<bool>("shows");
        QTest::newRow("no data") << QJsonValue() << false;
        QTest::newRow("an unknown kind alone") << QJsonValue(QJsonObject{{"kind", "x"}}) << false;
        QTest::newRow("an order with an unknown kind")
            << QJsonValue(QJsonObject{{"kind", "x"}, {"serviceOrderId", order}}) << true;
    }

    void clicksThatAskForNothing() {
        QFETCH(QJsonValue, data);
        QFETCH(bool, shows);
        m_app.shell().switchView(ShellView::Home);
        toTray();
        // Sends the click event straight to the main window, past the notification server, so a
        // row can carry data that no posted notification would have.
        m_host->commands().emitEvent({labels::main}, QStringLiteral("plugin:notification|action"), data);
        // Two of the rows expect nothing to happen, and there is no event to wait for, so the time
        // is fixed.
        QTest::qWait(300);
        QCOMPARE(window()->isVisible(), shows);
        QCOMPARE(m_app.shell().currentView(), ShellView::Home);
        // The last row names an order, yet it must not be selected: without a known kind there is
        // no place to open.
        QCOMPARE(m_app.ui().orders().selectedOrderId(), std::nullopt);
    }

    // Alone, without the Host, the client has no desktop notifications:
    // nothing is asked or posted while its window is in the background.
    void nothingIsPostedOutsideTheHost() {
        // The Host and its UI stop first, so whatever reaches the server afterwards could come
        // only from the client started here.
        cleanup();
        test::MainUiFixture alone;
        QString error;
        QVERIFY2(alone.start(&error), qPrintable(error));
        alone.signIn();
        QTRY_COMPARE(alone.shell().liveStatus(), QStringLiteral("connected"));
        // Hidden and not active, the window is in the state in which the client inside the Host
        // would post.
        alone.ui().hide();
        QTRY_VERIFY(!alone.shell().windowActivity().active());
        QVERIFY(!alone.ui().notifier().mayNotify());
        // Watches the notifier itself, while the server's count below watches the bus. Both have
        // to stay silent.
        QSignalSpy posted(&alone.ui().notifier(), &ActivityNotifier::posted);
        const qsizetype before = m_server.posted().size();
        // dev() speaks to the services of m_app, which are stopped by now. This client has its
        // own.
        QCOMPARE(alone.services()
                     .send("POST", QStringLiteral("/dev/messages/post"),
                           json({{"order", order}, {"channel", "team"}, {"from", "team"}, {"message", "Hi"}}))
                     .status,
                 200);
        // The unread count shows that the message did arrive, so the silence checked next is not
        // due to a lost event.
        QTRY_COMPARE(alone.ui().conversations().unreadForOrder(order, QStringLiteral("team")) > 0, true);
        QTest::qWait(300);
        QCOMPARE(posted.size(), 0);
        QCOMPARE(m_server.posted().size(), before);
    }

private:
    // Usable only between init() and cleanup(), while m_host exists.
    QWidget *window() const { return m_host->mainWindow(); }

    // How many requests the planned fault has held so far.
    int heldRequests() {
        // Asks the server object directly and not over the network, so it can be called while a
        // request is being held. No planned fault, or one not used yet, counts as 0.
        const QJsonArray faults = m_app.services().server().faults().list();
        return faults.isEmpty() ? 0 : faults.first().toObject().value("served").toInt();
    }

    int progressOf(const QString &orderId) const {
        for (const ClientOrder &listed : m_app.ui().orders().orders()) {
            if (listed.id == orderId)
                return listed.progressPercent;
        }
        // Tells an order that is not in the list from one that stands at 0%.
        return -1;
    }

    // The window goes to the tray: nobody looks at it.
    void toTray() {
        // Hiding takes effect in the client a little later, so the helper waits until the client
        // counts its window as inactive. What a test sends next is then sure to meet a window in
        // the background.
        window()->hide();
        QTRY_VERIFY(!m_app.shell().windowActivity().active());
    }

    // True only for status 200. The tests wrap it in QVERIFY, so a request that was turned down
    // fails at its own line and not later as a missing notification.
    bool dev(const char *path, const QJsonObject &body) {
        return m_app.services().send("POST", QString::fromLatin1(path), json(body)).status == 200;
    }

    // A message in the demo order's conversation, with its live event.
    bool post(const QString &channel, const QString &from) {
        return dev(
            "/dev/messages/post",
            {{"order", order}, {"channel", channel}, {"from", from}, {"message", "Ready when you are."}});
    }

    // Waits for the next notification the server was asked to show.
    test::FakeNotificationServer::Posted nextPosted() {
        // On failure the macro leaves the function with a plain return, which a function returning
        // a value does not allow. The lambda returns nothing, so it can hold the macro, and the
        // size is checked again after it.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_server.posted().size() > m_seen, 10000); }();
        if (m_server.posted().size() <= m_seen)
            return {};
        // Returns the record and moves past it: with m_seen at 4 and 5 recorded, this is the one
        // at index 4, and m_seen becomes 5.
        return m_server.posted().at(m_seen++);
    }

    test::FakeNotificationServer m_server;
    std::unique_ptr<platform::DBusNotificationService> m_notifications;
    test::MainUiFixture m_app;
    std::unique_ptr<test::FakeCredentialStore> m_credentials;
    // Declared after the notification service and the credential store, and so destroyed before
    // them, since it was given plain pointers to both.
    std::unique_ptr<host::Host> m_host;
    // How many recorded notifications the current test has already accounted for, which is also
    // the index of the next one. It never goes past the size of the server's list.
    qsizetype m_seen = 0;
};

QTEST_MAIN(ActivityNotificationsTest)
#include "tst_activitynotifications.moc"
