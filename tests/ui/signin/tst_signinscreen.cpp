#include "support/ManualClock.h"
#include "support/OutsideText.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/signin/SignInDeviceBlock.h"
#include "ui/signin/SignInForms.h"
#include "ui/signin/SignInPasswordForm.h"
#include "ui/signin/SignInRecoveryPanel.h"
#include "ui/signin/SignInScreen.h"
#include "ui/widgets/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString host = QStringLiteral("www.example.test");

SignInMethods passwordReady() {
    SignInMethods methods;
    methods.account = SignInMethod{true, {}, QStringLiteral("2"), true};
    methods.google = SignInMethod{true, {}, {}, true};
    return methods;
}

SignInDeviceFlow flowExpiringIn(int seconds, const QString &deviceCode = QStringLiteral("dev-1")) {
    return {deviceCode, QStringLiteral("WXYZ-2345"),
            QStringLiteral("http://127.0.0.1:8787/device?code=WXYZ-2345"), seconds};
}

// One screen, its language and clock, as the shell would own them, and the
// view a controller would render into it. The fixture answers the screen's
// intents the way the controller does, without running any sign-in.
struct Screen {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    test::ManualClock clock;
    std::unique_ptr<SignInScreen> screen;
    SignInView view;

    explicit Screen(const QString &code = QStringLiteral("en")) {
        language.start();
        language.change(code);
        screen = std::make_unique<SignInScreen>(language, clock, host);
        screen->resize(1280, 800);
        screen->show();
        QObject::connect(screen.get(), &SignInScreen::passwordSubmitted, screen.get(), [this] {
            view.password.submitting = true;
            view.password.failure.reset();
            render();
        });
        QObject::connect(screen.get(), &SignInScreen::retryAvailabilityRequested, screen.get(), [this] {
            view.password.availabilityCheckFailed = false;
            render();
        });
        QObject::connect(screen.get(), &SignInScreen::cancelRequested, screen.get(), [this] {
            view.device.cancelling = true;
            render();
        });
        QObject::connect(screen.get(), &SignInScreen::reopenRequested, screen.get(),
                         [this] { startRecovery(SignInRecoveryState::Action::Open); });
        QObject::connect(screen.get(), &SignInScreen::checkRequested, screen.get(),
                         [this] { startRecovery(SignInRecoveryState::Action::Check); });
        render();
    }

    void render() { screen->render(view); }
    void show(SignInState state) {
        view.state = state;
        render();
    }
    void setMethods(const SignInMethods &methods) {
        view.methods = methods;
        render();
    }

    template <typename T> T *find(const char *name) const {
        auto *widget = screen->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const { return find<QLabel>(name)->text(); }
    bool shown(const char *name) const { return find<QWidget>(name)->isVisible(); }

    void setFlow(const SignInDeviceFlow &flow) {
        if (!view.device.flow || view.device.flow->deviceCode != flow.deviceCode)
            view.device.recovery = {};
        view.device.flow = flow;
        render();
    }
    void showFlow(int seconds) {
        view.state = SignInState::SigningIn;
        setFlow(flowExpiringIn(seconds));
    }
    SignInRecoveryPanel *recovery() const { return screen->findChild<SignInRecoveryPanel *>(); }
    void startRecovery(SignInRecoveryState::Action action) {
        if (view.device.recovery.start(action))
            render();
    }
    void recoverySucceeded(const QString &status = {}) {
        view.device.recovery.succeeded(status);
        render();
    }
    void recoveryFailed(const QString &message) {
        view.device.recovery.failed(message);
        render();
    }

    void fillAndSubmit(const QString &account, const QString &password) {
        setMethods(passwordReady());
        find<QLineEdit>("signInAccount")->setText(account);
        find<QLineEdit>("signInPassword")->setText(password);
        QTest::mouseClick(find<QPushButton>("signInSubmit"), Qt::LeftButton);
    }
    void submissionFailed(const QString &code) {
        view.password.submitting = false;
        view.password.failure = code;
        render();
    }
    SignInPasswordForm *passwordForm() const { return find<SignInPasswordForm>("signInPasswordForm"); }
};

} // namespace

class TestSignInScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void centreFollowsState();
    void hiddenPagesAreBuiltOnFirstShow();
    void languageSelectorSwitchesTheLanguage();
    void languageSetsTheLocaleAndLayoutDirection();
    void everyControlHasAnAccessibleName();
    void brandBarOnlyOutsideTheHost_data();
    void brandBarOnlyOutsideTheHost();

    void expiryAndCountdown_data();
    void expiryAndCountdown();
    void countdownTicksFromTheClock();
    void withoutFlowCodeAndCopyWait();
    void copyPutsTheUserCodeOnTheClipboard();
    void recoveryOutcomes_data();
    void recoveryOutcomes();
    void expiredTextStays();
    void newDeviceCodeRestartsTheCountdown();
    void backPressedTwiceCancelsOnce();

    void passwordFailureText_data();
    void passwordFailureText();
    void failedSignInKeepsBothFields();
    void successClearsOnlyThePassword();
    void submitRules();
    void passwordToggleShowsAndReportsState();
    void inputLimits();
    void missingBridgeVersionDisablesTheForm_data();
    void missingBridgeVersionDisablesTheForm();

    void signInErrorLine_data();
    void signInErrorLine();
    void signOutRetryReplacesThePasswordForm();
    void providerButtons();

    void serverTextShowsAsWritten_data();
    void serverTextShowsAsWritten();
};

void TestSignInScreen::centreFollowsState() {
    Screen s;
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

    QCOMPARE(s.text("signInHead"), QStringLiteral("QUOLM ACCOUNT"));
    QCOMPARE(s.text("signInTitle"), QStringLiteral("Sign in to Quolm Raruri"));
    QCOMPARE(s.text("signInBenefitBadgeVoice"), QStringLiteral("V"));
    QCOMPARE(s.text("signInBenefitTitleTracking"), QStringLiteral("Service Tracking"));
    QCOMPARE(s.text("signInBenefitBodyAssist"),
             QStringLiteral("Reach customer support without leaving the desktop client."));
    QCOMPARE(s.text("signInFooter"), host);
}

// A start only shows "Restoring…": nothing of the forms or the device block
// may be built, laid out or shaped before it is first shown; once built, a
// page follows every render while hidden.
void TestSignInScreen::hiddenPagesAreBuiltOnFirstShow() {
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
    CurrentLanguage language(preferences);
    language.start();
    test::ManualClock clock;
    SignInScreen screen(language, clock, host);
    SignInView view;
    view.state = SignInState::Restoring;
    screen.render(view);
    screen.show();
    QVERIFY(screen.findChild<QWidget *>(QStringLiteral("signInRestoring")));
    for (const char *name :
         {"signInForms", "signInPasswordForm", "signInDeviceBlock", "signInRecovery", "signInSigningOut"})
        QVERIFY2(!screen.findChild<QWidget *>(QString::fromLatin1(name)), name);

    view.state = SignInState::SignedOut;
    screen.render(view);
    QVERIFY(screen.findChild<QWidget *>(QStringLiteral("signInForms"))->isVisible());
    QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("signInDeviceBlock")));

    view.state = SignInState::SigningIn;
    view.device.flow = flowExpiringIn(600);
    screen.render(view);
    QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("signInRecovery"))->isVisible());

    // Hidden, the forms still take what the view says.
    view.errorCode = QStringLiteral("ACCESS_DENIED");
    screen.render(view);
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("signInError"))->text(),
             QStringLiteral("Sign-in failed: ACCESS_DENIED"));
}

void TestSignInScreen::languageSelectorSwitchesTheLanguage() {
    Screen s;
    auto *box = s.find<QComboBox>("signInLanguage");
    QCOMPARE(box->count(), 8);
    QCOMPARE(box->currentData().toString(), QStringLiteral("en"));

    const int spanish = box->findData(QStringLiteral("es"));
    box->setCurrentIndex(spanish);
    Q_EMIT box->activated(spanish);
    QCOMPARE(s.language.code(), QStringLiteral("es"));
    QCOMPARE(s.text("signInTitle"), s.language.translate(QStringLiteral("login.title")));
    QVERIFY(s.text("signInTitle") != QStringLiteral("Sign in to Quolm Raruri"));
    // The password form has no Spanish: everyone but English readers gets Chinese.
    QCOMPARE(s.find<QPushButton>("signInSubmit")->text(), QString::fromUtf8("登录"));

    // A change made elsewhere (settings) moves the selector too.
    s.language.change(QStringLiteral("ja"));
    QCOMPARE(box->currentData().toString(), QStringLiteral("ja"));
}

void TestSignInScreen::languageSetsTheLocaleAndLayoutDirection() {
    Screen s;
    auto *box = s.find<QComboBox>("signInLanguage");
    // Whatever direction the process had, the chosen language decides it;
    // all eight read left to right.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QTRY_COMPARE(s.screen->layoutDirection(), Qt::RightToLeft);

    const int russian = box->findData(QStringLiteral("ru"));
    box->setCurrentIndex(russian);
    Q_EMIT box->activated(russian);
    QCOMPARE(QLocale().language(), QLocale::Russian);
    QCOMPARE(QLocale().territory(), QLocale::Russia);
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1\u00a0234,5"));
    QTRY_COMPARE(s.screen->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(s.find<QLineEdit>("signInAccount")->layoutDirection(), Qt::LeftToRight);
}

void TestSignInScreen::everyControlHasAnAccessibleName() {
    Screen s;
    // Every page of the centre, each built the first time it shows.
    s.view.methods = passwordReady();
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
    QVERIFY(controls.size() >= 12);
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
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
    Screen s;
    // A screen nobody configured is the Host's native window.
    auto *bar = s.screen->findChild<QWidget *>(QStringLiteral("signInWindowBar"));
    QVERIFY(!bar || !bar->isVisible());
    s.screen->setWindowBarShown(!insideHost);
    bar = s.screen->findChild<QWidget *>(QStringLiteral("signInWindowBar"));
    QCOMPARE(bar && bar->isVisible(), !insideHost);
    if (insideHost) {
        // Hidden, it takes no room: the story starts at the top edge.
        QCOMPARE(s.find<QWidget>("signInStory")->geometry().top(), 0);
        return;
    }
    QCOMPARE(bar->geometry().top(), 0);
    QVERIFY(s.find<QWidget>("signInStory")->geometry().top() >= bar->geometry().bottom());

    auto *lockup = s.find<QWidget>("signInWindowBarLockup");
    QVERIFY(lockup->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(lockup)->text(QAccessible::Name),
             QStringLiteral("Quolm Raruri"));
    const QStringList variants{QString(), QString(), QStringLiteral("danger")};
    for (int i = 0; i < 3; ++i) {
        auto *dot = s.find<QWidget>(qPrintable(QStringLiteral("signInWindowDot%1").arg(i + 1)));
        QVERIFY(dot->isVisible());
        QCOMPARE(dot->property("variant").toString(), variants[i]);
        QCOMPARE(dot->focusPolicy(), Qt::NoFocus);
    }
    // The theme paints the last dot in the danger colour, the others not.
    const QImage image = bar->grab().toImage();
    const auto centreOf = [&](int i) {
        const QWidget *dot = s.find<QWidget>(qPrintable(QStringLiteral("signInWindowDot%1").arg(i)));
        return image.pixelColor(dot->geometry().center() * image.devicePixelRatio());
    };
    QCOMPARE(centreOf(3), QColor(0xF0, 0x52, 0x4F));
    QVERIFY(centreOf(1) != QColor(0xF0, 0x52, 0x4F));
}

void TestSignInScreen::expiryAndCountdown_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("countdown");
    QTest::newRow("ten minutes") << 600 << "Expires in about 10 minutes"
                                 << "10:00";
    QTest::newRow("one second over a minute rounds up") << 61 << "Expires in about 2 minutes"
                                                        << "1:01";
    QTest::newRow("under ten seconds pads") << 5 << "Expires in about 1 minutes"
                                            << "0:05";
}

void TestSignInScreen::expiryAndCountdown() {
    QFETCH(int, seconds);
    Screen s;
    s.showFlow(seconds);
    QTEST(s.text("signInExpiry"), "expiry");
    QTEST(s.text("signInRecoveryStatus"), "countdown");
    QCOMPARE(s.text("signInUserCode"), QStringLiteral("WXYZ-2345"));
}

void TestSignInScreen::countdownTicksFromTheClock() {
    Screen s;
    s.showFlow(600);
    s.clock.advance(1500);
    s.recovery()->setTickInterval(1);
    // Rounded up: 598.5 s left is still shown as 9:59.
    QTRY_COMPARE(s.text("signInRecoveryStatus"), QStringLiteral("9:59"));
    s.clock.advance(598'500);
    QTRY_COMPARE(s.text("signInRecoveryStatus"),
                 QStringLiteral("Authorization expired. Sign in again to request a new code."));
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInCheck")->isEnabled());
}

void TestSignInScreen::withoutFlowCodeAndCopyWait() {
    Screen s;
    s.show(SignInState::SigningIn);
    QCOMPARE(s.text("signInUserCode"), QStringLiteral("Preparing…"));
    QCOMPARE(s.text("signInExpiry"), QStringLiteral("Creating secure Device Flow…"));
    QVERIFY(!s.find<QPushButton>("signInCopyCode")->isEnabled());
    QVERIFY(!s.screen->findChild<QWidget *>(QStringLiteral("signInRecovery")));
    QCOMPARE(s.find<QLabel>("signInUserCode")->font().family(), QString::fromLatin1("JetBrains Mono"));
}

void TestSignInScreen::copyPutsTheUserCodeOnTheClipboard() {
    Screen s;
    s.showFlow(600);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(s.find<QPushButton>("signInCopyCode"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("WXYZ-2345"));
}

void TestSignInScreen::recoveryOutcomes_data() {
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("status");

    QTest::newRow("opened") << false << true << ""
                            << "10:00";
    QTest::newRow("open failed") << false << false << "LAUNCH_FAILED"
                                 << "Could not open your browser. Try again.";
    QTest::newRow("still pending") << true << true << "authorization_pending"
                                   << "Waiting for website approval. Complete authorization in your browser.";
    QTest::newRow("check failed") << true << false << "NETWORK_ERROR"
                                  << "Could not check authorization. Check your connection and try again.";
    QTest::newRow("server says expired") << true << false << "Failure: DEVICE_AUTH_EXPIRED"
                                         << "Authorization expired. Sign in again to request a new code.";
}

void TestSignInScreen::recoveryOutcomes() {
    QFETCH(bool, check);
    QFETCH(bool, succeeds);
    QFETCH(QString, answer);
    Screen s;
    s.showFlow(600);
    QSignalSpy reopen(s.screen.get(), &SignInScreen::reopenRequested);
    QSignalSpy checks(s.screen.get(), &SignInScreen::checkRequested);
    auto *button = s.find<QPushButton>(check ? "signInCheck" : "signInReopen");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(reopen.size() + checks.size(), 1);
    if (!check)
        QCOMPARE(reopen.first().first().toString(), flowExpiringIn(600).verificationUriComplete);
    else
        QCOMPARE(s.find<QPushButton>("signInCheck")->text(), QStringLiteral("Checking…"));
    // Only one action at a time.
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    s.recovery()->check();
    QCOMPARE(reopen.size() + checks.size(), 1);

    if (succeeds)
        s.recoverySucceeded(answer);
    else
        s.recoveryFailed(answer);
    QTEST(s.text("signInRecoveryStatus"), "status");
    QCOMPARE(s.recovery()->runningAction(), SignInRecoveryPanel::Action::None);
    QCOMPARE(s.find<QPushButton>("signInCheck")->text(), QStringLiteral("Check authorization"));
}

void TestSignInScreen::expiredTextStays() {
    const QString expired = QStringLiteral("Authorization expired. Sign in again to request a new code.");
    Screen s;
    s.showFlow(600);
    QTest::mouseClick(s.find<QPushButton>("signInCheck"), Qt::LeftButton);
    s.recoveryFailed(QStringLiteral("AUTH_FLOW_EXPIRED"));
    QCOMPARE(s.text("signInRecoveryStatus"), expired);

    // Neither the clock nor a late answer brings the countdown back.
    s.clock.advance(1000);
    s.recovery()->updateRemaining();
    s.recoverySucceeded(QStringLiteral("authorization_pending"));
    s.recoveryFailed(QStringLiteral("NETWORK_ERROR"));
    QCOMPARE(s.text("signInRecoveryStatus"), expired);
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    QSignalSpy checks(s.screen.get(), &SignInScreen::checkRequested);
    s.recovery()->check();
    QCOMPARE(checks.size(), 0);
}

void TestSignInScreen::newDeviceCodeRestartsTheCountdown() {
    Screen s;
    s.showFlow(600);
    s.clock.advance(100'000);
    s.recovery()->updateRemaining();
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("8:20"));
    // The same flow reported again keeps its deadline.
    s.setFlow(flowExpiringIn(600));
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("8:20"));
    s.setFlow(flowExpiringIn(300, QStringLiteral("dev-2")));
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("5:00"));
    QCOMPARE(s.screen->findChildren<SignInRecoveryPanel *>().size(), 1);
}

void TestSignInScreen::backPressedTwiceCancelsOnce() {
    Screen s;
    s.showFlow(600);
    QSignalSpy cancels(s.screen.get(), &SignInScreen::cancelRequested);
    auto *back = s.find<QPushButton>("signInBack");
    QCOMPARE(back->text(), QStringLiteral("← Back to account / email and password"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    back->click();
    QCOMPARE(cancels.size(), 1);
    QCOMPARE(back->text(), QStringLiteral("Returning…"));
    QVERIFY(!back->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInCheck")->isEnabled());

    s.view.device.cancelling = false;
    s.render();
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(cancels.size(), 2);
}

void TestSignInScreen::passwordFailureText_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("en wrong password") << "en"
                                       << "INVALID_CREDENTIALS"
                                       << "Account or password is incorrect.";
    QTest::newRow("es wrong password") << "es"
                                       << "INVALID_CREDENTIALS" << QString::fromUtf8("账号或密码不正确。");
    QTest::newRow("en bridge")
        << "en"
        << "ACCOUNT_BRIDGE_NOT_CONFIGURED"
        << "Website account sign-in is awaiting activation. Use website authorization for now.";
    QTest::newRow("zh rate limit") << "zh-CN"
                                   << "RATE_LIMIT_EXCEEDED"
                                   << QString::fromUtf8("尝试过于频繁，请稍后再试。");
    QTest::newRow("en unknown") << "en"
                                << "SOMETHING_NEW"
                                << "Unable to sign in. Please try again later or authorize on the website.";
    QTest::newRow("ko no code") << "ko"
                                << "" << QString::fromUtf8("暂时无法登录，请稍后重试或使用官网授权登录。");
}

void TestSignInScreen::passwordFailureText() {
    QFETCH(QString, language);
    QFETCH(QString, code);
    Screen s(language);
    s.fillAndSubmit(QStringLiteral("player@example.test"), QStringLiteral("pw"));
    QVERIFY(!s.shown("signInPasswordError"));
    s.submissionFailed(code);
    QVERIFY(s.shown("signInPasswordError"));
    QTEST(s.text("signInPasswordError"), "text");
}

void TestSignInScreen::failedSignInKeepsBothFields() {
    Screen s;
    QSignalSpy submitted(s.screen.get(), &SignInScreen::passwordSubmitted);
    s.fillAndSubmit(QStringLiteral("  player@example.test "), QStringLiteral(" secret "));
    QCOMPARE(submitted.size(), 1);
    // The account is trimmed, the password goes as typed.
    QCOMPARE(submitted.first().at(0).toString(), QStringLiteral("player@example.test"));
    QCOMPARE(submitted.first().at(1).toString(), QStringLiteral(" secret "));
    QCOMPARE(s.find<QPushButton>("signInSubmit")->text(), QStringLiteral("Signing in…"));
    QVERIFY(!s.find<QLineEdit>("signInAccount")->isEnabled());

    s.submissionFailed(QStringLiteral("INVALID_CREDENTIALS"));
    QCOMPARE(s.find<QLineEdit>("signInAccount")->text(), QStringLiteral("  player@example.test "));
    QCOMPARE(s.find<QLineEdit>("signInPassword")->text(), QStringLiteral(" secret "));
    QCOMPARE(s.find<QPushButton>("signInSubmit")->text(), QStringLiteral("Sign in"));
    QVERIFY(s.find<QPushButton>("signInSubmit")->isEnabled());

    // A new attempt clears the old error.
    QTest::mouseClick(s.find<QPushButton>("signInSubmit"), Qt::LeftButton);
    QVERIFY(!s.shown("signInPasswordError"));
}

void TestSignInScreen::successClearsOnlyThePassword() {
    Screen s;
    s.fillAndSubmit(QStringLiteral("player@example.test"), QStringLiteral("secret"));
    s.view.password.submitting = false;
    s.view.signedIn = true;
    s.render();
    QCOMPARE(s.find<QLineEdit>("signInAccount")->text(), QStringLiteral("player@example.test"));
    QVERIFY(s.find<QLineEdit>("signInPassword")->text().isEmpty());
    QVERIFY(!s.find<QPushButton>("signInSubmit")->isEnabled());
}

void TestSignInScreen::submitRules() {
    Screen s;
    QSignalSpy submitted(s.screen.get(), &SignInScreen::passwordSubmitted);
    auto *submit = s.find<QPushButton>("signInSubmit");
    s.fillAndSubmit(QStringLiteral("   "), QStringLiteral("secret"));
    QVERIFY(!submit->isEnabled());
    s.fillAndSubmit(QStringLiteral("player"), QString());
    QVERIFY(!submit->isEnabled());
    QCOMPARE(submitted.size(), 0);

    s.fillAndSubmit(QStringLiteral("player"), QStringLiteral("secret"));
    // Enter while the first attempt runs does nothing.
    QTest::keyClick(s.find<QLineEdit>("signInPassword"), Qt::Key_Return);
    s.passwordForm()->submit();
    QCOMPARE(submitted.size(), 1);
}

void TestSignInScreen::passwordToggleShowsAndReportsState() {
    Screen s;
    s.setMethods(passwordReady());
    auto *toggle = s.find<QPushButton>("signInPasswordToggle");
    auto *password = s.find<QLineEdit>("signInPassword");
    QVERIFY(toggle->isCheckable());
    QCOMPARE(toggle->text(), QStringLiteral("Show"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QCOMPARE(toggle->text(), QStringLiteral("Hide"));
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Hide"));
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
}

void TestSignInScreen::inputLimits() {
    Screen s;
    s.setMethods(passwordReady());
    auto *account = s.find<QLineEdit>("signInAccount");
    auto *password = s.find<QLineEdit>("signInPassword");
    account->setText(QString(300, QLatin1Char('a')));
    password->setText(QString(2000, QLatin1Char('p')));
    QCOMPARE(account->text().size(), 254);
    QCOMPARE(password->text().size(), 1024);
}

void TestSignInScreen::missingBridgeVersionDisablesTheForm_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("notice");
    QTest::newRow("awaiting activation")
        << "bridge_not_configured"
        << "Password sign-in is awaiting service activation. You can authorize on the website below.";
    QTest::newRow("server down")
        << "account_server_unavailable"
        << "Account service is temporarily unavailable. Retry or authorize on the website.";
}

void TestSignInScreen::missingBridgeVersionDisablesTheForm() {
    QFETCH(QString, reason);
    Screen s;
    SignInMethods methods = passwordReady();
    methods.account->bridgeVersion.clear();
    methods.account->reason = reason;
    s.setMethods(methods);

    QVERIFY(!s.find<QLineEdit>("signInAccount")->isEnabled());
    QVERIFY(!s.find<QLineEdit>("signInPassword")->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInPasswordToggle")->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInSubmit")->isEnabled());
    QVERIFY(s.shown("signInAvailability"));
    QTEST(s.text("signInAvailabilityNotice"), "notice");
    auto *retry = s.find<QPushButton>("signInAvailabilityRetry");
    QCOMPARE(retry->text(), QStringLiteral("Retry"));
    QVERIFY(!s.shown("signInAvailabilityError"));

    QSignalSpy retries(s.screen.get(), &SignInScreen::retryAvailabilityRequested);
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(retries.size(), 1);
    s.view.password.availabilityCheckFailed = true;
    s.render();
    QVERIFY(s.shown("signInAvailabilityError"));
    QCOMPARE(s.text("signInAvailabilityError"), QStringLiteral("Unable to check sign-in service."));

    // Once the bridge answers, the form opens.
    s.setMethods(passwordReady());
    QVERIFY(!s.shown("signInAvailability"));
    QVERIFY(s.find<QLineEdit>("signInAccount")->isEnabled());
}

void TestSignInScreen::signInErrorLine_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    const QString network =
        QStringLiteral("Unable to reach Quolm Raruri services. Check your connection and try again.");
    const QString expired = QStringLiteral("Your session expired. Please sign in again.");
    QTest::newRow("fetch") << "Failed to fetch" << network;
    QTest::newRow("methods") << "AUTH_METHODS_UNAVAILABLE" << network;
    QTest::newRow("provider")
        << "AUTH_PROVIDER_NOT_READY"
        << "Google sign-in is prepared but the staging OAuth provider is not connected yet.";
    QTest::newRow("flow expired") << "AUTH_FLOW_EXPIRED" << expired;
    QTest::newRow("other") << "ACCESS_DENIED"
                           << "Sign-in failed: ACCESS_DENIED";
}

void TestSignInScreen::signInErrorLine() {
    QFETCH(QString, code);
    Screen s;
    QVERIFY(!s.shown("signInError"));
    s.view.errorCode = code;
    s.render();
    QVERIFY(s.shown("signInError"));
    QTEST(s.text("signInError"), "text");
}

void TestSignInScreen::signOutRetryReplacesThePasswordForm() {
    Screen s;
    s.setMethods(passwordReady());
    s.view.signOutNotice = QStringLiteral("account.logoutLocalFailed");
    s.view.signOutRetry = true;
    s.render();
    QCOMPARE(s.text("signInNotice"), s.language.translate(QStringLiteral("account.logoutLocalFailed")));
    QVERIFY(!s.shown("signInPasswordForm"));
    auto *retry = s.find<QPushButton>("signInRetrySignOut");
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("Retry sign out"));
    QVERIFY(!s.find<QPushButton>("signInGoogle")->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInWebsite")->isEnabled());
    QSignalSpy retries(s.screen.get(), &SignInScreen::retrySignOutRequested);
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(retries.size(), 1);
}

void TestSignInScreen::providerButtons() {
    Screen s;
    SignInMethods methods = passwordReady();
    methods.google.reset();
    methods.account->websiteAuthorizationAvailable = false;
    s.setMethods(methods);
    auto *google = s.find<QPushButton>("signInGoogle");
    auto *website = s.find<QPushButton>("signInWebsite");
    QVERIFY(!google->isEnabled());
    QVERIFY(s.shown("signInProviderPending"));
    QVERIFY(!website->isEnabled());
    QCOMPARE(website->text(), QStringLiteral("Authorize on website (alternative)"));
    QCOMPARE(s.text("signInOr"), QStringLiteral("OR"));

    s.setMethods(passwordReady());
    QVERIFY(!s.shown("signInProviderPending"));
    QSignalSpy googles(s.screen.get(), &SignInScreen::googleRequested);
    QSignalSpy websites(s.screen.get(), &SignInScreen::websiteAuthorizationRequested);
    QTest::mouseClick(google, Qt::LeftButton);
    QTest::mouseClick(website, Qt::LeftButton);
    QCOMPARE(googles.size(), 1);
    QCOMPARE(websites.size(), 1);

    s.language.change(QStringLiteral("ms"));
    QCOMPARE(website->text(), QString::fromUtf8("官网授权登录（备用）"));
}

void TestSignInScreen::serverTextShowsAsWritten_data() {
    test::OutsideText::addRows();
}

void TestSignInScreen::serverTextShowsAsWritten() {
    QFETCH(QString, outside);
    Screen s;
    // An error code the client does not know goes into the message's {code}.
    s.view.errorCode = outside;
    s.render();
    QCOMPARE(test::OutsideText::problem(s.find<QLabel>("signInError"),
                                        QStringLiteral("Sign-in failed: ") + outside),
             QString());

    // The user code is the server's.
    s.show(SignInState::SigningIn);
    s.setFlow(SignInDeviceFlow{QStringLiteral("dev-1"), outside,
                               QStringLiteral("http://127.0.0.1:8787/device"), 600});
    QCOMPARE(test::OutsideText::problem(s.find<QLabel>("signInUserCode"), outside), QString());

    // No label of the screen, whatever it shows, reads markup.
    QCOMPARE(test::OutsideText::labelsReadingMarkup(*s.screen), QString());
}

QTEST_MAIN(TestSignInScreen)
#include "tst_signinscreen.moc"
