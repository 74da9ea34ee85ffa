#include "SignInScreenFixture.h"

#include "ui/signin/SignInPasswordForm.h"
#include "ui/signin/SignInRecoveryPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quolm::test {

using namespace quolm::ui;

SignInMethods passwordReady() {
    SignInMethods methods;
    methods.account = SignInMethod{true, {}, QStringLiteral("2"), true};
    methods.google = SignInMethod{true, {}, {}, true};
    return methods;
}

SignInDeviceFlow flowExpiringIn(int seconds, const QString &deviceCode) {
    return {deviceCode, QStringLiteral("WXYZ-2345"),
            QStringLiteral("http://127.0.0.1:8787/device?code=WXYZ-2345"), seconds};
}

SignInScreenFixture::SignInScreenFixture(const QString &code) {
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

void SignInScreenFixture::show(SignInState state) {
    view.state = state;
    render();
}

void SignInScreenFixture::setMethods(const SignInMethods &methods) {
    view.methods = methods;
    render();
}

QString SignInScreenFixture::text(const char *name) const {
    return find<QLabel>(name)->text();
}

bool SignInScreenFixture::shown(const char *name) const {
    return find<QWidget>(name)->isVisible();
}

void SignInScreenFixture::setFlow(const SignInDeviceFlow &flow) {
    if (!view.device.flow || view.device.flow->deviceCode != flow.deviceCode)
        view.device.recovery = {};
    view.device.flow = flow;
    render();
}

void SignInScreenFixture::showFlow(int seconds) {
    view.state = SignInState::SigningIn;
    setFlow(flowExpiringIn(seconds));
}

SignInRecoveryPanel *SignInScreenFixture::recovery() const {
    return screen->findChild<SignInRecoveryPanel *>();
}

void SignInScreenFixture::startRecovery(SignInRecoveryState::Action action) {
    if (view.device.recovery.start(action))
        render();
}

void SignInScreenFixture::recoverySucceeded(const QString &status) {
    view.device.recovery.succeeded(status);
    render();
}

void SignInScreenFixture::recoveryFailed(const QString &message) {
    view.device.recovery.failed(message);
    render();
}

void SignInScreenFixture::fillAndSubmit(const QString &account, const QString &password) {
    setMethods(passwordReady());
    find<QLineEdit>("signInAccount")->setText(account);
    find<QLineEdit>("signInPassword")->setText(password);
    QTest::mouseClick(find<QPushButton>("signInSubmit"), Qt::LeftButton);
}

void SignInScreenFixture::submissionFailed(const QString &code) {
    view.password.submitting = false;
    view.password.failure = code;
    render();
}

SignInPasswordForm *SignInScreenFixture::passwordForm() const {
    return find<SignInPasswordForm>("signInPasswordForm");
}

} // namespace quolm::test
