#include "SignInScreenFixture.h"

#include "ui/signin/SignInForms.h"
#include "ui/signin/SignInPasswordForm.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using quolm::test::passwordReady;
using quolm::test::SignInScreenFixture;

// The forms: password sign-in, its availability, the error line, sign-out retry, providers.
class TestSignInForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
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
};

void TestSignInForms::passwordFailureText_data() {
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

void TestSignInForms::passwordFailureText() {
    QFETCH(QString, language);
    QFETCH(QString, code);
    SignInScreenFixture s(language);
    s.fillAndSubmit(QStringLiteral("player@example.test"), QStringLiteral("pw"));
    QVERIFY(!s.shown("signInPasswordError"));
    s.submissionFailed(code);
    QVERIFY(s.shown("signInPasswordError"));
    QTEST(s.text("signInPasswordError"), "text");
}

void TestSignInForms::failedSignInKeepsBothFields() {
    SignInScreenFixture s;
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

void TestSignInForms::successClearsOnlyThePassword() {
    SignInScreenFixture s;
    s.fillAndSubmit(QStringLiteral("player@example.test"), QStringLiteral("secret"));
    s.view.password.submitting = false;
    s.view.signedIn = true;
    s.render();
    QCOMPARE(s.find<QLineEdit>("signInAccount")->text(), QStringLiteral("player@example.test"));
    QVERIFY(s.find<QLineEdit>("signInPassword")->text().isEmpty());
    QVERIFY(!s.find<QPushButton>("signInSubmit")->isEnabled());
}

void TestSignInForms::submitRules() {
    SignInScreenFixture s;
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

void TestSignInForms::passwordToggleShowsAndReportsState() {
    SignInScreenFixture s;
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

void TestSignInForms::inputLimits() {
    SignInScreenFixture s;
    s.setMethods(passwordReady());
    auto *account = s.find<QLineEdit>("signInAccount");
    auto *password = s.find<QLineEdit>("signInPassword");
    account->setText(QString(300, QLatin1Char('a')));
    password->setText(QString(2000, QLatin1Char('p')));
    QCOMPARE(account->text().size(), 254);
    QCOMPARE(password->text().size(), 1024);
}

void TestSignInForms::missingBridgeVersionDisablesTheForm_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("notice");
    QTest::newRow("awaiting activation")
        << "bridge_not_configured"
        << "Password sign-in is awaiting service activation. You can authorize on the website below.";
    QTest::newRow("server down")
        << "account_server_unavailable"
        << "Account service is temporarily unavailable. Retry or authorize on the website.";
}

void TestSignInForms::missingBridgeVersionDisablesTheForm() {
    QFETCH(QString, reason);
    SignInScreenFixture s;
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

void TestSignInForms::signInErrorLine_data() {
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

void TestSignInForms::signInErrorLine() {
    QFETCH(QString, code);
    SignInScreenFixture s;
    QVERIFY(!s.shown("signInError"));
    s.view.errorCode = code;
    s.render();
    QVERIFY(s.shown("signInError"));
    QTEST(s.text("signInError"), "text");
}

void TestSignInForms::signOutRetryReplacesThePasswordForm() {
    SignInScreenFixture s;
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

void TestSignInForms::providerButtons() {
    SignInScreenFixture s;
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

QTEST_MAIN(TestSignInForms)
#include "tst_signinforms.moc"
