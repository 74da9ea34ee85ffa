/*
 * Puts the sign-in screen through its states and checks the text, visibility, language, accessible
 * names and colours that result. Most cases build a SignInScreenFixture, change its view or
 * language, and look widgets up by object name. The case about late building makes the screen by
 * hand, so that it controls the very first render. Locale and layout direction belong to the
 * process and not to one fixture, so a case that depends on them has to set them itself.
 */
#include "SignInScreenFixture.h"

#include "support/OutsideText.h"
#include "ui/widgets/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using quolm::test::flowExpiringIn;
using quolm::test::passwordReady;
using quolm::test::SignInScreenFixture;

// The screen as a whole: its centre, language, accessible names, window bar and outside text.
class TestSignInScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case. The dot colours checked in brandBarOnlyOutsideTheHost come
    // from this theme.
    void initTestCase() { Theme::install(*qApp); }
    void centreFollowsState();
    void hiddenPagesAreBuiltOnFirstShow();
    void languageSelectorSwitchesTheLanguage();
    void languageSetsTheLocaleAndLayoutDirection();
    void everyControlHasAnAccessibleName();
    void brandBarOnlyOutsideTheHost_data();
    void brandBarOnlyOutsideTheHost();
    void serverTextShowsAsWritten_data();
    void serverTextShowsAsWritten();
};

// One screen goes through four states in a row, so each step also checks that the previous page
// gives way to the next.
void TestSignInScreen::centreFollowsState() {
    SignInScreenFixture s;
    auto *centre = s.find<QStackedWidget>("signInCentre");
    s.show(SignInState::SigningOut);
    QCOMPARE(centre->currentWidget()->objectName(), QStringLiteral("signInSigningOut"));
    QCOMPARE(s.text("signInSigningOut"), QStringLiteral("Signing out…"));
    s.show(SignInState::Restoring);
    QCOMPARE(s.text("signInRestoring"), QStringLiteral("Restoring this device session…"));
    QVERIFY(s.shown("signInRestoring"));
    s.show(SignInState::SigningIn);
    QVERIFY(s.shown("signInDeviceBlock"));
    QVERIFY(!s.shown("signInForms"));
    s.show(SignInState::SignedOut);
    QVERIFY(s.shown("signInForms"));

    // The expected texts are literals and not looked up through the language, so a changed English
    // string fails here.
    QCOMPARE(s.text("signInHead"), QStringLiteral("QUOLM ACCOUNT"));
    QCOMPARE(s.text("signInTitle"), QStringLiteral("Sign in to Quolm Raruri"));
    QCOMPARE(s.text("signInBenefitBadgeVoice"), QStringLiteral("V"));
    QCOMPARE(s.text("signInBenefitTitleTracking"), QStringLiteral("Service Tracking"));
    QCOMPARE(s.text("signInBenefitBodyAssist"),
             QStringLiteral("Reach customer support without leaving the desktop client."));
    QCOMPARE(s.text("signInFooter"), SignInScreenFixture::host);
}

// A start only shows "Restoring…": nothing of the forms or the device block
// may be built, laid out or shaped before it is first shown; once built, a
// page follows every render while hidden.
void TestSignInScreen::hiddenPagesAreBuiltOnFirstShow() {
    // The preferences file lives in a temporary folder, away from the user's own. Locals are
    // destroyed in reverse order, so the screen goes before the clock, language and preferences it
    // was built on.
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
    CurrentLanguage language(preferences);
    language.start();
    test::ManualClock clock;
    SignInScreen screen(language, clock, SignInScreenFixture::host);
    SignInView view;
    // The state is set before the first render, so no other page gets a reason to be built.
    view.state = SignInState::Restoring;
    screen.render(view);
    screen.show();
    QVERIFY(screen.findChild<QWidget *>(QStringLiteral("signInRestoring")));
    // findChild searches the whole tree and finds hidden widgets too, so a null result means the
    // widget does not exist yet, not that it is out of sight.
    for (const char *name :
         {"signInForms", "signInPasswordForm", "signInDeviceBlock", "signInRecovery", "signInSigningOut"})
        QVERIFY2(!screen.findChild<QWidget *>(QString::fromLatin1(name)), name);

    view.state = SignInState::SignedOut;
    screen.render(view);
    QVERIFY(screen.findChild<QWidget *>(QStringLiteral("signInForms"))->isVisible());
    // Showing the forms must not build the neighbouring page along with them.
    QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("signInDeviceBlock")));

    view.state = SignInState::SigningIn;
    view.device.flow = flowExpiringIn(600);
    screen.render(view);
    QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("signInRecovery"))->isVisible());

    // Hidden, the forms still take what the view says.
    view.errorCode = QStringLiteral("ACCESS_DENIED");
    // The state is still SigningIn, so the error label is updated while its page is out of sight.
    // Its text can be read all the same.
    screen.render(view);
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("signInError"))->text(),
             QStringLiteral("Sign-in failed: ACCESS_DENIED"));
}

void TestSignInScreen::languageSelectorSwitchesTheLanguage() {
    SignInScreenFixture s;
    auto *box = s.find<QComboBox>("signInLanguage");
    // Adding or removing a language changes this count, and the comment about eight left-to-right
    // languages further down has to be checked with it.
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->currentData().toString(), QStringLiteral("en"));

    const int spanish = box->findData(QStringLiteral("es"));
    box->setCurrentIndex(spanish);
    // QComboBox emits activated() when the user picks an entry, not on setCurrentIndex(). The
    // signal is sent by hand to stand for the user's choice; without it only the index would move.
    Q_EMIT box->activated(spanish);
    QCOMPARE(s.language.code(), QStringLiteral("es"));
    QCOMPARE(s.text("signInTitle"), s.language.translate(QStringLiteral("login.title")));
    // The comparison above would also hold if translate() fell back to English, as both sides
    // would then be the same. This line proves that the title really changed.
    QVERIFY(s.text("signInTitle") != QStringLiteral("Sign in to Quolm Raruri"));
    // The password form has no Spanish: everyone but English readers gets Chinese.
    QCOMPARE(s.find<QPushButton>("signInSubmit")->text(), QString::fromUtf8("登录"));

    // A change made elsewhere (settings) moves the selector too.
    s.language.change(QStringLiteral("ja"));
    // Nothing is emitted on the box here: the selector has to follow the language object by
    // itself.
    QCOMPARE(box->currentData().toString(), QStringLiteral("ja"));
}

void TestSignInScreen::languageSetsTheLocaleAndLayoutDirection() {
    SignInScreenFixture s;
    auto *box = s.find<QComboBox>("signInLanguage");
    // Whatever direction the process had, the chosen language decides it;
    // all eight read left to right.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Confirms that the screen really starts right to left. Without this the later check for left
    // to right could pass with nothing having changed. Widgets learn of a new direction through
    // events, hence the polling.
    QTRY_COMPARE(s.screen->layoutDirection(), Qt::RightToLeft);

    const int russian = box->findData(QStringLiteral("ru"));
    box->setCurrentIndex(russian);
    Q_EMIT box->activated(russian);
    // A default-constructed QLocale takes the process default, so these lines show that choosing a
    // language changed it for the whole application.
    QCOMPARE(QLocale().language(), QLocale::Russian);
    QCOMPARE(QLocale().territory(), QLocale::Russia);
    // Russian groups thousands with a no-break space and uses a decimal comma, so 1234.5 with one
    // decimal reads 1 234,5.
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1\u00a0234,5"));
    QTRY_COMPARE(s.screen->layoutDirection(), Qt::LeftToRight);
    // The field has to agree with the screen; a direction set on the field itself would show up
    // here.
    QCOMPARE(s.find<QLineEdit>("signInAccount")->layoutDirection(), Qt::LeftToRight);
}

void TestSignInScreen::everyControlHasAnAccessibleName() {
    SignInScreenFixture s;
    // Every page of the centre, each built the first time it shows.
    s.view.methods = passwordReady();
    // The flags go into the view before the pages are shown. findChildren only reaches widgets
    // that exist, so a page that is not visited here would drop out of the check unnoticed.
    s.view.signOutRetry = true;
    s.showFlow(600);
    s.show(SignInState::SignedOut);
    QList<QWidget *> controls;
    for (auto *w : s.screen->findChildren<QAbstractButton *>())
        controls.append(w);
    for (auto *w : s.screen->findChildren<QLineEdit *>())
        controls.append(w);
    for (auto *w : s.screen->findChildren<QComboBox *>())
        controls.append(w);
    // Guards the loop below, which would pass without checking anything if the lists came back
    // empty.
    QVERIFY(controls.size() >= 12);
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        // A name made of spaces counts as missing, and a failure prints the object name of the
        // control.
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(control->objectName()));
    }
    // Inputs are named by their visible label.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(s.find<QLineEdit>("signInAccount"))->text(QAccessible::Name),
        QStringLiteral("Account / email"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(s.find<QLineEdit>("signInPassword"))->text(QAccessible::Name),
        QStringLiteral("Password"));
}

void TestSignInScreen::brandBarOnlyOutsideTheHost_data() {
    QTest::addColumn<bool>("insideHost");
    QTest::newRow("inside the Host") << true;
    QTest::newRow("--no-host") << false;
}

void TestSignInScreen::brandBarOnlyOutsideTheHost() {
    QFETCH(bool, insideHost);
    SignInScreenFixture s;
    // A screen nobody configured is the Host's native window.
    auto *bar = s.screen->findChild<QWidget *>(QStringLiteral("signInWindowBar"));
    // Either answer will do: the bar may not exist yet, or may exist and be hidden.
    QVERIFY(!bar || !bar->isVisible());
    s.screen->setWindowBarShown(!insideHost);
    // Looked up again because the call above may have just created the bar, and the old pointer
    // may be null.
    bar = s.screen->findChild<QWidget *>(QStringLiteral("signInWindowBar"));
    QCOMPARE(bar && bar->isVisible(), !insideHost);
    if (insideHost) {
        // Hidden, it takes no room: the story starts at the top edge.
        QCOMPARE(s.find<QWidget>("signInStory")->geometry().top(), 0);
        return;
    }
    // QCOMPARE leaves the case on a mismatch, so the bar is known to exist and be visible from
    // here on.
    QCOMPARE(bar->geometry().top(), 0);
    // QRect::bottom() is top + height - 1. A bar 40 high at the top edge has its bottom at 39, and
    // a story that follows directly starts at 40.
    QVERIFY(s.find<QWidget>("signInStory")->geometry().top() >= bar->geometry().bottom());

    auto *lockup = s.find<QWidget>("signInWindowBarLockup");
    QVERIFY(lockup->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(lockup)->text(QAccessible::Name),
             QStringLiteral("Quolm Raruri"));
    // An empty string also matches a dot without the property, since an invalid QVariant converts
    // to an empty string.
    const QStringList variants{QString(), QString(), QStringLiteral("danger")};
    for (int i = 0; i < 3; ++i) {
        auto *dot = s.find<QWidget>(qPrintable(QStringLiteral("signInWindowDot%1").arg(i + 1)));
        QVERIFY(dot->isVisible());
        QCOMPARE(dot->property("variant").toString(), variants[i]);
        QCOMPARE(dot->focusPolicy(), Qt::NoFocus);
    }
    // The theme paints the last dot in the danger colour, the others not.
    const QImage image = bar->grab().toImage();
    // Takes the dot's number from 1, as in its object name. The image is in device pixels and the
    // geometry in logical ones: at a ratio of 2 the centre (10, 8) is read at (20, 16). The
    // geometry is relative to the dot's parent, so that parent's origin has to coincide with the
    // bar's.
    const auto centreOf = [&](int i) {
        const QWidget *dot = s.find<QWidget>(qPrintable(QStringLiteral("signInWindowDot%1").arg(i)));
        return image.pixelColor(dot->geometry().center() * image.devicePixelRatio());
    };
    QCOMPARE(centreOf(3), QColor(0xF0, 0x52, 0x4F));
    QVERIFY(centreOf(1) != QColor(0xF0, 0x52, 0x4F));
}

void TestSignInScreen::serverTextShowsAsWritten_data() {
    // The rows have to fill a QString column called "outside", which the case below fetches by
    // that name.
    test::OutsideText::addRows();
}

void TestSignInScreen::serverTextShowsAsWritten() {
    QFETCH(QString, outside);
    SignInScreenFixture s;
    // An error code the client does not know goes into the message's {code}.
    s.view.errorCode = outside;
    s.render();
    // problem() gives an empty string when the label is right, so on a failure QCOMPARE prints
    // what is wrong.
    QCOMPARE(test::OutsideText::problem(s.find<QLabel>("signInError"),
                                        QStringLiteral("Sign-in failed: ") + outside),
             QString());

    // The user code is the server's.
    s.show(SignInState::SigningIn);
    // Only the user code carries the outside text; the other fields stay fixed, so a failure
    // points to that one label.
    s.setFlow(SignInDeviceFlow{QStringLiteral("dev-1"), outside,
                               QStringLiteral("http://127.0.0.1:8787/device"), 600});
    QCOMPARE(test::OutsideText::problem(s.find<QLabel>("signInUserCode"), outside), QString());

    // No label of the screen, whatever it shows, reads markup.
    QCOMPARE(test::OutsideText::labelsReadingMarkup(*s.screen), QString());
}

// Supplies main() and the QApplication that initTestCase themes. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSignInScreen)
#include "tst_signinscreen.moc"
