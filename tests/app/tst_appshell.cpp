// The main window's UI layer against the stand-in services, offscreen: the
// sign-in gate, the signed-in layout and its connection state, the account
// reset, the navigation and the language.

#include "DevServerHarness.h"
#include "app/MainUi.h"
#include "support/ManualClock.h"
#include "support/OutsideText.h"
#include "ui/core/AppShell.h"
#include "ui/core/ConnectionDisplay.h"
#include "ui/core/CoreApi.h"
#include "ui/core/DeviceSettings.h"
#include "ui/core/HostBridge.h"
#include "ui/core/LiveEventDispatcher.h"
#include "ui/core/LiveUpdates.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/core/SignInController.h"
#include "ui/core/SignInScreen.h"
#include "ui/core/SignedInLayout.h"
#include "ui/core/SleepFor.h"
#include "ui/core/WindowActivity.h"
#include "ui/core/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace quolm;
using namespace quolm::ui;
using Phase = SignInController::Phase;

namespace {

const QString demoAccount = QStringLiteral("demo@quolm.test");
const QString demoPassword = QStringLiteral("demo-password");

template <typename T = QWidget> T *child(const QWidget &root, const QString &name) {
    return root.findChild<T *>(name);
}

QString labelText(const QWidget &root, const QString &name) {
    auto *label = child<QLabel>(root, name);
    return label && label->isVisibleTo(label->window()) ? label->text() : QString();
}

} // namespace

class AppShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
        SessionStore::processStore().removeItem(QStringLiteral("quolm_client_refresh"));
        m_dir = std::make_unique<QTemporaryDir>();
        startUi();
    }

    void cleanup() {
        m_ui.reset();
        m_harness.reset();
    }

    void signInShowsTheLayoutWithLiveConnectionState() {
        QCOMPARE(shell().currentView(), ShellView::Home);
        QVERIFY(!m_ui->shell().signedInLayout().isVisible());
        signIn();
        QVERIFY(m_ui->shell().signedInLayout().isVisible());
        QCOMPARE(m_ui->shell().signedInLayout().property("view").toString(), QStringLiteral("home"));

        // Orders reachable and the socket open: live, no banner.
        QTRY_VERIFY(m_ui->orders().reachable());
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        QCOMPARE(chip(), QStringLiteral("LIVE"));
        QCOMPARE(chipState(), QStringLiteral("on"));
        QVERIFY(!banner()->isVisible());
        QCOMPARE(labelText(layout(), QStringLiteral("connectionIndicator")),
                 QStringLiteral("Connected · Live"));

        // The services drop the socket: syncing until it is back.
        QSignalSpy statuses(&shell().liveUpdates(), &LiveUpdates::statusChanged);
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/realtime/drop")).status, 200);
        QTRY_VERIFY(statuses.contains(QVariantList{QStringLiteral("disconnected")}));
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        QCOMPARE(chip(), QStringLiteral("LIVE"));

        // An event the shell does not know reloads the order list; with the
        // order service gone the indicator turns offline.
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/availability"), R"({"available": false})")
                     .status,
                 200);
        QCOMPARE(
            m_harness.send("POST", QStringLiteral("/dev/realtime/emit"), R"({"type": "catalog.changed"})")
                .status,
            200);
        QTRY_VERIFY(!m_ui->orders().reachable());
        QCOMPARE(chipState(), QStringLiteral("offline"));
        QVERIFY(banner()->isVisible());
        QCOMPARE(banner()->property("state").toString(), QStringLiteral("offline"));
        QCOMPARE(labelText(layout(), QStringLiteral("connectionBannerHint")),
                 QStringLiteral("Check your connection. The client will keep trying to reconnect."));
    }

    void orderEventsReachTheOrderList() {
        signIn();
        QTRY_VERIFY(!m_ui->orders().orders().isEmpty());
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        const QJsonObject first = m_ui->orders().orders().first().toObject();
        const QString id = first.value(QLatin1String("id")).toVariant().toString();
        const QString before = first.value(QLatin1String("status")).toString();
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson();
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/advance"), body).status, 200);
        QTRY_VERIFY(m_ui->orders().orders().first().toObject().value(QLatin1String("status")).toString() !=
                    before);
    }

    void authRequiredDuringSignOutDoesNotInterruptIt() {
        signIn();
        shell().signIn().signOut();
        QCOMPARE(shell().signIn().phase(), Phase::SigningOut);
        m_ui->api().raiseAuthRequired();
        QCOMPARE(shell().signIn().phase(), Phase::SigningOut);
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(shell().signIn().errorCode(), QString());
        QCOMPARE(shell().signIn().signOutNotice(), QStringLiteral("account.loggedOut"));
    }

    void afterTheSessionExpiresSignInStartsAtHome() {
        signIn();
        QTRY_VERIFY(m_ui->orders().reachable());
        shell().switchView(ShellView::Settings);
        QCOMPARE(layout().property("view").toString(), QStringLiteral("settings"));
        m_ui->api().raiseAuthRequired();
        QCOMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(shell().signIn().errorCode(), QStringLiteral("SESSION_EXPIRED"));
        // Everything of the account is gone.
        QVERIFY(!m_ui->orders().reachable());
        QVERIFY(m_ui->orders().orders().isEmpty());
        QCOMPARE(shell().liveStatus(), QStringLiteral("disconnected"));
        QVERIFY(!shell().liveUpdates().running());

        signIn();
        QCOMPARE(shell().currentView(), ShellView::Home);
        QCOMPARE(layout().property("view").toString(), QStringLiteral("home"));
    }

    void badges_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("support");
        QTest::addColumn<int>("presales");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("supportText");

        QTest::newRow("none") << 0 << 0 << 0 << QString() << QString();
        QTest::newRow("120 unread") << 120 << 0 << 0 << QStringLiteral("99+") << QString();
        QTest::newRow("99 exactly") << 99 << 0 << 0 << QStringLiteral("99") << QString();
        QTest::newRow("pre-sales tips it over")
            << 99 << 0 << 1 << QStringLiteral("99+") << QStringLiteral("1");
        QTest::newRow("support and pre-sales") << 3 << 2 << 1 << QStringLiteral("4") << QStringLiteral("3");
    }

    void badges() {
        QFETCH(int, total);
        QFETCH(int, support);
        QFETCH(int, presales);
        QFETCH(QString, messages);
        QFETCH(QString, supportText);
        signIn();
        shell().setUnreadCounts(total, support);
        shell().setPresalesUnread(presales);
        QCOMPARE(labelText(layout(), QStringLiteral("badge-messages")), messages);
        QCOMPARE(labelText(layout(), QStringLiteral("badge-bell")), messages);
        QCOMPARE(labelText(layout(), QStringLiteral("badge-support")), supportText);

        // A new account starts from nothing.
        m_ui->api().raiseAuthRequired();
        QCOMPARE(labelText(layout(), QStringLiteral("badge-messages")), QString());
    }

    void languageChosenOnTheSignInScreenStays() {
        auto *selector = child<QComboBox>(shell().signInScreen(), QStringLiteral("signInLanguage"));
        QVERIFY(selector);
        selector->setCurrentIndex(selector->findData(QStringLiteral("ru")));
        Q_EMIT selector->activated(selector->currentIndex());
        QCOMPARE(m_ui->language().code(), QStringLiteral("ru"));

        signIn();
        const QString russianEyebrow = m_ui->language().translate(QStringLiteral("header.client"));
        QVERIFY(russianEyebrow != QStringLiteral("QUOLM RARURI CLIENT"));
        QCOMPARE(labelText(layout(), QStringLiteral("headerClient")), russianEyebrow);
        auto *header = child<QComboBox>(layout(), QStringLiteral("headerLanguage"));
        QCOMPARE(header->currentData().toString(), QStringLiteral("ru"));

        shell().signIn().signOut();
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(m_ui->language().code(), QStringLiteral("ru"));
        QCOMPARE(selector->currentData().toString(), QStringLiteral("ru"));

        // A restart reads it back.
        m_ui.reset();
        startUi();
        QCOMPARE(m_ui->language().code(), QStringLiteral("ru"));
    }

    void switchingViewsScrollsToTheTop() {
        m_ui->resize(960, 640);
        m_ui->settings().setTextSize(QStringLiteral("xlarge"));
        signIn();
        shell().switchView(ShellView::Settings);
        QScrollBar *bar = layout().mainArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        auto *profile = child<QToolButton>(layout(), QStringLiteral("nav-profile"));
        profile->click();
        QCOMPARE(shell().currentView(), ShellView::Profile);
        QCOMPARE(bar->value(), 0);
        QVERIFY(child(layout(), QStringLiteral("signedInPage")));
        QVERIFY(!child(layout(), QStringLiteral("settingsView")));
    }

    void navigationEntries() {
        signIn();
        QSignalSpy cleared(&shell(), &AppShell::orderSelectionCleared);
        const QStringList names{QStringLiteral("home"),     QStringLiteral("prices"),
                                QStringLiteral("orders"),   QStringLiteral("messages"),
                                QStringLiteral("voice"),    QStringLiteral("support"),
                                QStringLiteral("settings"), QStringLiteral("profile")};
        for (const QString &name : names) {
            auto *entry = child<QToolButton>(layout(), QStringLiteral("nav-") + name);
            QVERIFY2(entry, qPrintable(name));
            QVERIFY(!entry->accessibleName().isEmpty());
            entry->click();
            QCOMPARE(layout().property("view").toString(), name);
            QVERIFY(entry->isChecked());
        }
        QCOMPARE(cleared.size(), 1);
        // The bell opens messages, the profile button the account.
        child<QToolButton>(layout(), QStringLiteral("headerBell"))->click();
        QCOMPARE(shell().currentView(), ShellView::Messages);
        auto *profile = child<QToolButton>(layout(), QStringLiteral("headerProfile"));
        // The demo account is "Dana Demo".
        QCOMPARE(profile->text(), QStringLiteral("D"));
        shell().setDisplayName({});
        QCOMPARE(profile->text(), QStringLiteral("Q"));
        QCOMPARE(profile->accessibleName(), QStringLiteral("Account & Security"));
        shell().setDisplayName(QStringLiteral("élodie"));
        QCOMPARE(profile->text(), QStringLiteral("É"));
        profile->click();
        QCOMPARE(shell().currentView(), ShellView::Profile);
    }

    // Names, codes and messages reach labels all over the window; none may
    // read markup. Each view is made when it is opened, so each is visited.
    void noLabelOfAnyScreenReadsMarkup() {
        QCOMPARE(test::OutsideText::labelsReadingMarkup(*m_ui), QString());
        signIn();
        for (const ShellView view : allShellViews) {
            shell().switchView(view);
            QVERIFY2(layout().property("view").toString() == shellViewName(view),
                     qPrintable(shellViewName(view)));
            const QString problems = test::OutsideText::labelsReadingMarkup(*m_ui);
            QVERIFY2(problems.isEmpty(), qPrintable(shellViewName(view) + QStringLiteral(": ") + problems));
        }
    }

    void supportViewStaysMountedWhileSignedIn() {
        int made = 0;
        shell().setViewFactory(ShellView::Support, [&made] {
            auto *view = new QLabel(QStringLiteral("support"));
            view->setObjectName(QStringLiteral("supportView"));
            ++made;
            return view;
        });
        signIn();
        QCOMPARE(made, 1);
        QPointer<QWidget> support = child(layout(), QStringLiteral("supportView"));
        QVERIFY(support);
        QVERIFY(!support->isVisible());
        shell().switchView(ShellView::Support);
        QVERIFY(support->isVisible());
        shell().switchView(ShellView::Settings);
        shell().switchView(ShellView::Support);
        // The same widget throughout: its polling and counts carry on.
        QCOMPARE(child(layout(), QStringLiteral("supportView")), support.data());
        QCOMPARE(made, 1);
        QVERIFY(support->isVisible());

        // A new account gets a fresh one.
        shell().signIn().signOut();
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
        QTRY_VERIFY(!support);
        signIn();
        QCOMPARE(made, 2);
    }

    // The body text of every screen follows the text size: the one stored
    // at start as well as a change made while the client runs, including in
    // views made after the change.
    void textSizeReachesEveryScreen() {
        m_ui.reset();
        {
            Preferences preferences(m_dir->filePath(QStringLiteral("preferences.ini")));
            preferences.setValue(DeviceSettings::textSizeKey, QStringLiteral("xlarge"));
        }
        startUi();
        const QStringList bodyText{QStringLiteral("signInValueIntro"),
                                   QStringLiteral("signInBenefitBodyVoice"), QStringLiteral("signInFooter"),
                                   QStringLiteral("signInSubtitle")};
        for (const QString &name : bodyText)
            QCOMPARE(child<QLabel>(shell().signInScreen(), name)->fontInfo().pixelSize(), 24);

        m_ui->settings().setTextSize(QStringLiteral("small"));
        signIn();
        shell().switchView(ShellView::Settings);
        auto *note = child<QLabel>(layout(), QStringLiteral("settingsNote"));
        QVERIFY(note);
        // Small print is 0.875 of the 14.4 px root.
        QCOMPARE(note->fontInfo().pixelSize(), 13);
        QCOMPARE(
            child<QLabel>(shell().signInScreen(), QStringLiteral("signInValueIntro"))->fontInfo().pixelSize(),
            14);
    }

    void keyboardReachesEveryView() {
        signIn();
        QApplication::setActiveWindow(m_ui.get());
        QVERIFY(QTest::qWaitForWindowActive(m_ui.get()));
        QTest::keyClick(m_ui.get(), Qt::Key_7, Qt::ControlModifier);
        QCOMPARE(shell().currentView(), ShellView::Settings);
        QTest::keyClick(m_ui.get(), Qt::Key_8, Qt::ControlModifier);
        QCOMPARE(shell().currentView(), ShellView::Profile);
        // The focus lands on the view's first control: Space signs out.
        auto *signOut = child<QPushButton>(layout(), QStringLiteral("signOut"));
        QVERIFY(signOut);
        QCOMPARE(QApplication::focusWidget(), signOut);
    }

    void windowActiveFollowsTheWindow() {
        WindowActivity &activity = shell().windowActivity();
        QSignalSpy attention(&activity, &WindowActivity::attentionGained);
        m_ui->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_ui.get()));
        QTRY_VERIFY(activity.active());
        m_ui->hide();
        QVERIFY(!activity.active());
        attention.clear();
        m_ui->show();
        // The offscreen platform does not hand the focus back by itself.
        QApplication::setActiveWindow(m_ui.get());
        QTRY_VERIFY(activity.active());
        QVERIFY(!attention.isEmpty());
    }

    void connectionDisplay_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("banner");

        QTest::newRow("live") << true << "connected" << true << "on"
                              << "";
        QTest::newRow("connecting") << true << "connecting" << true << "syncing"
                                    << "reconnecting";
        QTest::newRow("dropped") << true << "disconnected" << true << "syncing"
                                 << "reconnecting";
        QTest::newRow("unreachable though live") << false << "connected" << false << "offline"
                                                 << "offline";
        QTest::newRow("unreachable") << false << "disconnected" << false << "offline"
                                     << "offline";
    }

    void connectionDisplay() {
        QFETCH(bool, reachable);
        QFETCH(QString, status);
        QFETCH(bool, dot);
        QFETCH(QString, chip);
        QFETCH(QString, banner);
        const ConnectionDisplay display = ConnectionDisplay::from(reachable, status);
        QCOMPARE(display.dotOn, dot);
        QCOMPARE(display.chipState, chip);
        QCOMPARE(display.bannerState, banner);
    }

    void liveEventsDispatchOncePerId() {
        LiveEventDispatcher dispatcher;
        QSignalSpy any(&dispatcher, &LiveEventDispatcher::newEvent);
        QSignalSpy messages(&dispatcher, &LiveEventDispatcher::messageCreated);
        QSignalSpy orders(&dispatcher, &LiveEventDispatcher::orderChanged);
        QSignalSpy reloads(&dispatcher, &LiveEventDispatcher::ordersReloadNeeded);
        QSignalSpy support(&dispatcher, &LiveEventDispatcher::supportMessageCreated);
        auto event = [](const char *type, QJsonValue id) {
            return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                               {QStringLiteral("id"), id}};
        };
        dispatcher.receive(event("message.created", 1), true);
        dispatcher.receive(event("message.created", 1), true);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(1).toString(), QStringLiteral("team"));
        dispatcher.receive(event("order.updated", QStringLiteral("7")), true);
        dispatcher.receive(event("assignment.updated", QStringLiteral("8")), true);
        QCOMPARE(orders.size(), 2);
        dispatcher.receive(event("support.message.created", 9), true);
        dispatcher.receive(event("support.conversation.updated", 10), true);
        QCOMPARE(support.size(), 1);
        QCOMPARE(reloads.size(), 0);
        dispatcher.receive(event("team.changed", 11), true);
        QCOMPARE(reloads.size(), 1);
        // Stored but not acted on while signed out.
        dispatcher.receive(event("team.changed", 12), false);
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(dispatcher.lastEvent().value(QLatin1String("id")).toInt(), 12);
        QCOMPARE(any.size(), 6);
    }

private:
    void startUi() {
        m_bridge = std::make_unique<HostBridge>(nullptr, QStringLiteral("main"));
        app::MainUi::Setup setup;
        setup.config.coreApiBase = m_harness.baseUrl().toString();
        setup.websiteHost = QStringLiteral("quolm.test");
        setup.preferencesPath = m_dir->filePath(QStringLiteral("preferences.ini"));
        m_ui = std::make_unique<app::MainUi>(*m_bridge, std::move(setup), m_clock);
        m_ui->resize(1280, 800);
        m_ui->show();
        shell().signIn().setSignOutConfirmation([] { return true; });
        // Reconnections follow at once instead of after whole seconds.
        shell().liveUpdates().setRetryWait([](std::chrono::milliseconds, AbortSignal signal) {
            return sleepFor(std::chrono::milliseconds(10), std::move(signal));
        });
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
    }

    void signIn() {
        Q_EMIT shell().signInScreen().passwordSubmitted(demoAccount, demoPassword);
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedIn);
    }

    AppShell &shell() { return m_ui->shell(); }
    SignedInLayout &layout() { return m_ui->shell().signedInLayout(); }
    QString chip() { return labelText(layout(), QStringLiteral("connectionChip")); }
    QString chipState() {
        return child<QLabel>(layout(), QStringLiteral("connectionChip"))->property("state").toString();
    }
    QWidget *banner() { return child(layout(), QStringLiteral("connectionBanner")); }

    test::DevServerHarness m_harness;
    test::ManualClock m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HostBridge> m_bridge;
    std::unique_ptr<app::MainUi> m_ui;
};

QTEST_MAIN(AppShellTest)
#include "tst_appshell.moc"
