// The main window's UI layer against the stand-in services, offscreen: the
// sign-in gate, the signed-in layout and its connection state, the account
// reset, the navigation and the language.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "support/OutsideText.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderStore.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/ConnectionDisplay.h"
#include "ui/shell/LiveEventDispatcher.h"
#include "ui/shell/LiveUpdates.h"
#include "ui/shell/ShellHeader.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignInScreen.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace quolm;
using namespace quolm::ui;
using Phase = SignInController::Phase;

namespace {

// Runs the main window against local services and checks what a user would see or hear read out:
// views, badges, connection state, language, text size and focus. Tests act through clicks, key
// presses, emitted signals and direct calls on the shell, while requests to /dev/ paths make the
// services drop the socket, refuse orders or send live events. Results that depend on the network
// are awaited with the QTRY macros; plain comparisons mark what must already hold when the call
// before them returns. Widgets are found by object name, so renaming one in the UI breaks the
// tests that look for it. The display table and the event dispatcher are tested on their own
// objects, without going through the window.
template <typename T = QWidget> T *child(const QWidget &root, const QString &name) {
    return root.findChild<T *>(name);
}

// Returns an empty string for a missing label, a hidden one and one without text alike, so an
// expected QString() means that nothing is shown. Visibility is asked relative to the label's own
// window, which makes a hidden parent inside the window count but not the window's own state.
QString labelText(const QWidget &root, const QString &name) {
    auto *label = child<QLabel>(root, name);
    return label && label->isVisibleTo(label->window()) ? label->text() : QString();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and again around each data row, so
// no row sees the session, language or services state that another row left behind.
class AppShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    // A failed start fails init(), and Qt Test then skips the test body, so no test reaches for a
    // window that was not made. The error text says why.
    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
    }

    void cleanup() { m_app.stop(); }

    // Two separate inputs decide the indicator: whether the orders can be reached and whether the
    // live socket is open. The test breaks the socket first and the order service second;
    // connectionDisplay() checks the combinations without a network.
    void signInShowsTheLayoutWithLiveConnectionState() {
        QCOMPARE(shell().currentView(), ShellView::Home);
        QVERIFY(!ui().shell().signedInLayout().isVisible());
        signIn();
        QVERIFY(ui().shell().signedInLayout().isVisible());
        QCOMPARE(ui().shell().signedInLayout().property("view").toString(), QStringLiteral("home"));

        // Orders reachable and the socket open: live, no banner.
        QTRY_VERIFY(ui().orders().reachable());
        // The socket opens independently of the order request, so it needs a wait of its own
        // before the chip can be compared.
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        QCOMPARE(chip(), QStringLiteral("LIVE"));
        QCOMPARE(chipState(), QStringLiteral("on"));
        QVERIFY(!banner()->isVisible());
        QCOMPARE(labelText(layout(), QStringLiteral("connectionIndicator")),
                 QStringLiteral("Connected · Live"));

        // The services drop the socket: syncing until it is back.
        QSignalSpy statuses(&shell().liveUpdates(), &LiveUpdates::statusChanged);
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/realtime/drop")).status, 200);
        // Looks through the recorded signals instead of the current status: the client reconnects
        // by itself, and a short "disconnected" could pass between two polls.
        QTRY_VERIFY(statuses.contains(QVariantList{QStringLiteral("disconnected")}));
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        QCOMPARE(chip(), QStringLiteral("LIVE"));

        // An event the shell does not know reloads the order list; with the
        // order service gone the indicator turns offline.
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/availability"), R"({"available": false})")
                     .status,
                 200);
        // Sent only after the order service has been switched off, so that the reload it causes is
        // the request that fails. In the other order the reload could still succeed.
        QCOMPARE(
            m_harness.send("POST", QStringLiteral("/dev/realtime/emit"), R"({"type": "catalog.changed"})")
                .status,
            200);
        QTRY_VERIFY(!ui().orders().reachable());
        // No waiting here: chip and banner must already agree with the order store once it reports
        // the orders as unreachable.
        QCOMPARE(chipState(), QStringLiteral("offline"));
        QVERIFY(banner()->isVisible());
        QCOMPARE(banner()->property("state").toString(), QStringLiteral("offline"));
        QCOMPARE(labelText(layout(), QStringLiteral("connectionBannerHint")),
                 QStringLiteral("Check your connection. The client will keep trying to reconnect."));
    }

    // The sign-in screen is laid out when the window shows it: its columns
    // share the window and every line of text has the height it needs.
    void signInScreenIsLaidOutAtTheWindowsSize() {
        // Runs without signing in, because the sign-in screen is what a fresh window shows.
        auto *screen = child(ui(), QStringLiteral("signInScreen"));
        auto *story = child(ui(), QStringLiteral("signInStory"));
        auto *card = child(ui(), QStringLiteral("signInCard"));
        QVERIFY(screen && story && card);
        QCOMPARE(screen->size(), shell().size());
        // The story column has to reach the bottom edge of the screen and take more than a third
        // of its width.
        QCOMPARE(story->geometry().bottom(), screen->rect().bottom());
        QVERIFY(story->width() > screen->width() / 3);
        QVERIFY(card->isVisible());
        QVERIFY(card->width() > 0 && card->height() > 0);
        const auto labels = screen->findChildren<QLabel *>();
        int shown = 0;
        // Compares the height each label got with the height its text needs at the width it really
        // has, which catches lines cut off by the layout.
        for (QLabel *label : labels) {
            // Hidden and empty labels have no text to cut off, and counting them would weaken the
            // check on the number shown below.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            ++shown;
            // A wrapping label needs more height the narrower it is, so its size hint alone would
            // not do; labels without wrapping have one fixed height to ask for.
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->sizeHint().height();
            QVERIFY2(label->height() >= needed, qPrintable(label->objectName()));
        }
        // Keeps the loop from passing on a screen where few or no labels were visible.
        QVERIFY(shown > 8);
    }

    void orderEventsReachTheOrderList() {
        signIn();
        QTRY_VERIFY(!ui().orders().orders().isEmpty());
        // The socket must be open before the order is advanced, or the event could be sent while
        // nobody is listening.
        QTRY_COMPARE(shell().liveStatus(), QStringLiteral("connected"));
        // A copy, not a reference: the old status has to survive the update of the list, to be
        // compared with the new one.
        const ClientOrder first = ui().orders().orders().first();
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("id"), first.id}}).toJson();
        QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/orders/advance"), body).status, 200);
        // The test asks for no reload itself; it waits for the store to pick up the new status
        // after the services advanced the order.
        QTRY_VERIFY(ui().orders().orders().first().status != first.status);
    }

    // Raised in a signed-in session, the same signal ends in SESSION_EXPIRED, as
    // afterTheSessionExpiresSignInStartsAtHome() shows. During a sign-out the phase must stay as
    // it is, and the user must end with the ordinary sign-out notice and no error code.
    void authRequiredDuringSignOutDoesNotInterruptIt() {
        signIn();
        shell().signIn().signOut();
        QCOMPARE(shell().signIn().phase(), Phase::SigningOut);
        // Raised straight after signOut(), with no event processing in between, so the sign-out is
        // certain to be still under way.
        ui().api().raiseAuthRequired();
        QCOMPARE(shell().signIn().phase(), Phase::SigningOut);
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(shell().signIn().errorCode(), QString());
        QCOMPARE(shell().signIn().signOutNotice(), QStringLiteral("account.loggedOut"));
    }

    // Closing the window while work waits on the network. The session goes
    // first and wakes a waiting sign-in, which still finds the controller and
    // the screen; the order list's request ends after the list is gone. A
    // sign-in cut short leaves no session for the next window.
    void closingWhileWorkWaitsEndsCleanly_data() {
        QTest::addColumn<QString>("work");
        QTest::newRow("password sign-in") << QStringLiteral("password");
        QTest::newRow("website sign-in") << QStringLiteral("website");
        QTest::newRow("order list loading") << QStringLiteral("orders");
    }

    // Each row leaves one kind of work unfinished and then closes the window under it. Much of
    // what is tested is that the teardown and the events after it run through without a crash.
    void closingWhileWorkWaitsEndsCleanly() {
        QFETCH(QString, work);
        if (work == QLatin1String("orders")) {
            signIn();
            // The load started by signing in has to end first; otherwise loading() below could be
            // true because of that load and not because of the reload.
            QTRY_VERIFY(!ui().orders().loading());
            // Emitting the dispatcher's signal directly starts the reload at once, so loading()
            // can be checked without a wait and the request is still open when the window closes.
            Q_EMIT shell().liveEvents().ordersReloadNeeded(QJsonObject());
            QVERIFY(ui().orders().loading());
        } else if (work == QLatin1String("password")) {
            Q_EMIT shell().signInScreen().passwordSubmitted(test::MainUiFixture::demoAccount,
                                                            test::MainUiFixture::demoPassword);
        } else {
            Q_EMIT shell().signInScreen().websiteAuthorizationRequested();
            QCOMPARE(shell().signIn().phase(), Phase::SigningIn);
        }
        // Called with no event processing since the work was started, so its answer cannot have
        // been handled yet.
        m_app.stopUi();
        // Whatever the closing woke runs to its end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deferred deletions are sent explicitly before this call, because a test function runs
        // outside an event loop and processEvents() alone would leave them queued.
        QCoreApplication::processEvents();
        // The sign-in rows open a window again on top of whatever the interrupted sign-in left.
        // The orders row did complete a sign-in, so the expectation of no session does not apply
        // to it.
        if (work != QLatin1String("orders"))
            m_app.startUi();
    }

    void afterTheSessionExpiresSignInStartsAtHome() {
        signIn();
        QTRY_VERIFY(ui().orders().reachable());
        // Leaves Home on purpose: without this the check for Home after the second sign-in would
        // pass even if the view were not reset.
        shell().switchView(ShellView::Settings);
        QCOMPARE(layout().property("view").toString(), QStringLiteral("settings"));
        // Phase, error code, orders and live status are all compared without waiting, so the reset
        // has to be complete by the time this call returns.
        ui().api().raiseAuthRequired();
        QCOMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(shell().signIn().errorCode(), QStringLiteral("SESSION_EXPIRED"));
        // Everything of the account is gone.
        QVERIFY(!ui().orders().reachable());
        QVERIFY(ui().orders().orders().isEmpty());
        QCOMPARE(shell().liveStatus(), QStringLiteral("disconnected"));
        // A status of "disconnected" also occurs between two reconnects; running() being false
        // shows that live updates have really stopped.
        QVERIFY(!shell().liveUpdates().running());

        // Signing in again in the same window shows that the reset covers the view as well as the
        // data.
        signIn();
        QCOMPARE(shell().currentView(), ShellView::Home);
        QCOMPARE(layout().property("view").toString(), QStringLiteral("home"));
    }

    // The messages badge is the total plus pre-sales, the support badge is support plus pre-sales.
    // Support is not added to the messages badge. A count of zero shows no badge, hence the empty
    // strings.
    void badges_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("support");
        QTest::addColumn<int>("presales");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("supportText");

        QTest::newRow("none") << 0 << 0 << 0 << QString() << QString();
        QTest::newRow("120 unread") << 120 << 0 << 0 << QStringLiteral("99+") << QString();
        // The edge of the cap: 99 is still written out, while one more pre-sales message in the
        // next row makes 100 and turns into "99+".
        QTest::newRow("99 exactly") << 99 << 0 << 0 << QStringLiteral("99") << QString();
        QTest::newRow("pre-sales tips it over")
            << 99 << 0 << 1 << QStringLiteral("99+") << QStringLiteral("1");
        // Messages: 3 + 1 = 4, and not 6, since the 2 support messages are left out. Support: 2 +
        // 1 = 3.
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
        // The navigation entry and the bell in the header show the same number and must not drift
        // apart.
        QCOMPARE(labelText(layout(), QStringLiteral("badge-bell")), messages);
        QCOMPARE(labelText(layout(), QStringLiteral("badge-support")), supportText);

        // A new account starts from nothing.
        ui().api().raiseAuthRequired();
        QCOMPARE(labelText(layout(), QStringLiteral("badge-messages")), QString());
    }

    void languageChosenOnTheSignInScreenStays() {
        auto *selector = child<QComboBox>(shell().signInScreen(), QStringLiteral("signInLanguage"));
        QVERIFY(selector);
        // Setting the index in code does not emit activated(), which Qt keeps for a choice made by
        // the user, so the signal is emitted by hand.
        selector->setCurrentIndex(selector->findData(QStringLiteral("ru")));
        Q_EMIT selector->activated(selector->currentIndex());
        QCOMPARE(ui().language().code(), QStringLiteral("ru"));

        signIn();
        const QString russianEyebrow = ui().language().translate(QStringLiteral("header.client"));
        // Guards the comparison below: if the lookup fell back to the English text, the label
        // could match it without being translated.
        QVERIFY(russianEyebrow != QStringLiteral("QUOLM RARURI CLIENT"));
        QCOMPARE(labelText(layout(), QStringLiteral("headerClient")), russianEyebrow);
        auto *header = child<QComboBox>(layout(), QStringLiteral("headerLanguage"));
        // The header has a selector of its own, which must follow a choice made in the one on the
        // sign-in screen.
        QCOMPARE(header->currentData().toString(), QStringLiteral("ru"));

        shell().signIn().signOut();
        QTRY_COMPARE(shell().signIn().phase(), Phase::SignedOut);
        QCOMPARE(ui().language().code(), QStringLiteral("ru"));
        // Uses the pointer taken before signing in, so the sign-in screen has to live on through a
        // whole session.
        QCOMPARE(selector->currentData().toString(), QStringLiteral("ru"));

        // A restart reads it back.
        m_app.stopUi();
        // The restart replaces the window, so the widget pointers from above must not be used from
        // here on; ui() is asked afresh.
        m_app.startUi();
        QCOMPARE(ui().language().code(), QStringLiteral("ru"));
    }

    void switchingViewsScrollsToTheTop() {
        // A small window and the largest text used in these tests make the settings taller than
        // the main area. Without that there would be nothing to scroll and the test would prove
        // nothing.
        ui().resize(960, 640);
        ui().settings().setTextSize(QStringLiteral("xlarge"));
        signIn();
        shell().switchView(ShellView::Settings);
        QScrollBar *bar = layout().mainArea()->verticalScrollBar();
        // The scroll range is known only after the new view has been laid out.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        auto *profile = child<QToolButton>(layout(), QStringLiteral("nav-profile"));
        profile->click();
        QCOMPARE(shell().currentView(), ShellView::Profile);
        // Compared directly after the click: the new view must not be shown at the old scroll
        // position first.
        QCOMPARE(bar->value(), 0);
        QVERIFY(child(layout(), QStringLiteral("accountView")));
        // An ordinary view is gone from the layout as soon as another replaces it, unlike the
        // support view in supportViewStaysMountedWhileSignedIn().
        QVERIFY(!child(layout(), QStringLiteral("settingsView")));
    }

    void navigationEntries() {
        signIn();
        QSignalSpy cleared(&shell(), &AppShell::orderSelectionCleared);
        // Each name serves twice: as the end of the button's object name and as the value of the
        // layout's "view" property. A new view needs the same word in both places.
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
        // All eight entries were clicked, and exactly one of those clicks may clear the order
        // selection.
        QCOMPARE(cleared.size(), 1);
        // The bell opens messages, the profile button the account.
        child<QToolButton>(layout(), QStringLiteral("headerBell"))->click();
        QCOMPARE(shell().currentView(), ShellView::Messages);
        auto *profile = child<QToolButton>(layout(), QStringLiteral("headerProfile"));
        // The demo account is "Dana Demo".
        QCOMPARE(profile->text(), QStringLiteral("D"));
        shell().setDisplayName({});
        // Without a display name the button falls back to a fixed letter and keeps an accessible
        // name, so it is never blank.
        QCOMPARE(profile->text(), QStringLiteral("Q"));
        QCOMPARE(profile->accessibleName(), QStringLiteral("Account & Security"));
        shell().setDisplayName(QStringLiteral("élodie"));
        // The first letter is put in upper case beyond ASCII too.
        QCOMPARE(profile->text(), QStringLiteral("É"));
        profile->click();
        QCOMPARE(shell().currentView(), ShellView::Profile);
    }

    // Names, codes and messages reach labels all over the window; none may
    // read markup. Each view is made when it is opened, so each is visited.
    void noLabelOfAnyScreenReadsMarkup() {
        // The sign-in screen is scanned before signing in, while it is the one on show.
        QCOMPARE(test::OutsideText::labelsReadingMarkup(ui()), QString());
        signIn();
        for (const ShellView view : allShellViews) {
            shell().switchView(view);
            // Makes sure the switch took place; otherwise the loop could scan one view several
            // times and miss another.
            QVERIFY2(layout().property("view").toString() == shellViewName(view),
                     qPrintable(shellViewName(view)));
            const QString problems = test::OutsideText::labelsReadingMarkup(ui());
            QVERIFY2(problems.isEmpty(), qPrintable(shellViewName(view) + QStringLiteral(": ") + problems));
        }
    }

    void supportViewStaysMountedWhileSignedIn() {
        int made = 0;
        // Set before signing in, because the support view is made at sign-in and not when it is
        // first opened: the count is 1 while Home is still showing.
        shell().setViewFactory(ShellView::Support, [&made] {
            auto *view = new QLabel(QStringLiteral("support"));
            view->setObjectName(QStringLiteral("supportView"));
            ++made;
            return view;
        });
        signIn();
        QCOMPARE(made, 1);
        // A QPointer becomes null when its widget is destroyed, which is how the wait after the
        // sign-out notices the deletion.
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
        // Deletion may come some time after the phase has changed, so it is awaited.
        QTRY_VERIFY(!support);
        signIn();
        QCOMPARE(made, 2);
    }

    // The body text of every screen follows the text size: the one stored
    // at start as well as a change made while the client runs, including in
    // views made after the change.
    void textSizeReachesEveryScreen() {
        // The preferences are written while no window is running, so the new window can only get
        // the size from the stored value.
        m_app.stopUi();
        {
            // The inner block ends this object before the next window starts and reads the same
            // file.
            Preferences preferences(m_app.preferencesPath());
            preferences.setValue(DeviceSettings::textSizeKey, QStringLiteral("xlarge"));
        }
        m_app.startUi();
        const QStringList bodyText{QStringLiteral("signInValueIntro"),
                                   QStringLiteral("signInBenefitBodyVoice"), QStringLiteral("signInFooter"),
                                   QStringLiteral("signInSubtitle")};
        // fontInfo() gives the font really used for drawing and not the one asked for, so a style
        // that never reached the label shows up here.
        for (const QString &name : bodyText)
            QCOMPARE(child<QLabel>(shell().signInScreen(), name)->fontInfo().pixelSize(), 24);

        // Changed before signing in: the sign-in screen exists already and has to be updated,
        // while the settings view is made later and has to start with the new size.
        ui().settings().setTextSize(QStringLiteral("small"));
        signIn();
        shell().switchView(ShellView::Settings);
        auto *note = child<QLabel>(layout(), QStringLiteral("settingsNote"));
        QVERIFY(note);
        // Small print is 0.875 of the 14.4 px root.
        QCOMPARE(note->fontInfo().pixelSize(), 13);
        // The sizes are rounded to whole pixels: 0.875 × 14.4 = 12.6 gives the 13 above, and body
        // text at 14.4 gives 14.
        QCOMPARE(
            child<QLabel>(shell().signInScreen(), QStringLiteral("signInValueIntro"))->fontInfo().pixelSize(),
            14);
    }

    void keyboardReachesEveryView() {
        signIn();
        // Key events and focus need an active window, and the offscreen platform does not activate
        // one by itself.
        QApplication::setActiveWindow(&ui());
        QVERIFY(QTest::qWaitForWindowActive(&ui()));
        // The digit is the place in the navigation, as listed in navigationEntries(): the seventh
        // is settings, the eighth the profile.
        QTest::keyClick(&ui(), Qt::Key_7, Qt::ControlModifier);
        QCOMPARE(shell().currentView(), ShellView::Settings);
        QTest::keyClick(&ui(), Qt::Key_8, Qt::ControlModifier);
        QCOMPARE(shell().currentView(), ShellView::Profile);
        // The focus lands on the view's first control, the display name.
        auto *name = child<QLineEdit>(layout(), QStringLiteral("accountDisplayNameEdit"));
        QVERIFY(name);
        QCOMPARE(QApplication::focusWidget(), name);
    }

    // The header's profile button shows a name the website sent as written.
    void profileButtonShowsTheFirstCharacterAsWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("buttonText"); // a button reads "&&" as one "&"
        QTest::newRow("tag") << QStringLiteral("<b>x</b>") << QStringLiteral("<");
        QTest::newRow("ampersand") << QStringLiteral("& co") << QStringLiteral("&&");
        QTest::newRow("letter") << QStringLiteral("dana") << QStringLiteral("D");
    }

    void profileButtonShowsTheFirstCharacterAsWritten() {
        QFETCH(QString, name);
        // A header on its own is enough here; it takes only the language from the running window.
        ShellHeader header(ui().language());
        header.setDisplayName(name);
        // QTEST compares with the column of that name in the current data row.
        QTEST(child<QToolButton>(header, QStringLiteral("headerProfile"))->text(), "buttonText");
        QCOMPARE(test::OutsideText::labelsReadingMarkup(header), QString());
    }

    void windowActiveFollowsTheWindow() {
        WindowActivity &activity = shell().windowActivity();
        QSignalSpy attention(&activity, &WindowActivity::attentionGained);
        ui().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ui()));
        QTRY_VERIFY(activity.active());
        ui().hide();
        // Hiding must end the activity at once, so there is no wait.
        QVERIFY(!activity.active());
        // Drops the signals of the first activation, so that the check at the end can only be met
        // by the window coming back.
        attention.clear();
        ui().show();
        // The offscreen platform does not hand the focus back by itself.
        QApplication::setActiveWindow(&ui());
        QTRY_VERIFY(activity.active());
        QVERIFY(!attention.isEmpty());
    }

    // Reachability wins over the socket: when the orders cannot be reached, chip and banner say
    // offline even with a connected socket. When they can, the socket decides between "on" and
    // "syncing". An empty banner state means no banner.
    void connectionDisplay_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("banner");

        // Qt Test stores plain string literals as QString, which fits the columns declared above.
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
        // Ids come as numbers and as strings in the events below, so the helper takes any JSON
        // value.
        auto event = [](const char *type, QJsonValue id) {
            return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)},
                               {QStringLiteral("id"), id}};
        };
        dispatcher.receive(event("message.created", 1), true);
        // The same id a second time must be dropped, which leaves one message.
        dispatcher.receive(event("message.created", 1), true);
        QCOMPARE(messages.size(), 1);
        // The event carries only a type and an id, so "team" is the channel used when none is
        // given.
        QCOMPARE(messages.first().at(1).toString(), QStringLiteral("team"));
        dispatcher.receive(event("order.updated", QStringLiteral("7")), true);
        dispatcher.receive(event("assignment.updated", QStringLiteral("8")), true);
        QCOMPARE(orders.size(), 2);
        dispatcher.receive(event("support.message.created", 9), true);
        // A known type that is neither a new support message nor a reason to reload the orders;
        // both counts are checked below.
        dispatcher.receive(event("support.conversation.updated", 10), true);
        QCOMPARE(support.size(), 1);
        QCOMPARE(reloads.size(), 0);
        // A type without a handling of its own falls back to reloading the orders.
        dispatcher.receive(event("team.changed", 11), true);
        QCOMPARE(reloads.size(), 1);
        // Stored but not acted on while signed out.
        dispatcher.receive(event("team.changed", 12), false);
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(dispatcher.lastEvent().value(QLatin1String("id")).toInt(), 12);
        // Counts ids 1, 7, 8, 9, 10 and 11. The repeated 1 and the 12 received while signed out do
        // not count.
        QCOMPARE(any.size(), 6);
    }

private:
    void signIn() { m_app.signIn(); }

    // Asked anew on each use instead of being kept, because a test may stop the UI and start
    // another one.
    app::MainUi &ui() { return m_app.ui(); }
    AppShell &shell() { return m_app.shell(); }
    SignedInLayout &layout() { return m_app.layout(); }
    QString chip() { return labelText(layout(), QStringLiteral("connectionChip")); }
    QString chipState() {
        return child<QLabel>(layout(), QStringLiteral("connectionChip"))->property("state").toString();
    }
    QWidget *banner() { return child(layout(), QStringLiteral("connectionBanner")); }

    test::MainUiFixture m_app;
    // Bound to the fixture when the test object is made, so m_app has to be declared before it.
    test::DevServerHarness &m_harness = m_app.services();
};

// Creates the QApplication that widgets need. The moc output is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(AppShellTest)
#include "tst_appshell.moc"
