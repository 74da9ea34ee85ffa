#include "ui/signin/SignInController.h"

#include "async/AbortController.h"
#include "async/SharedResult.h"
#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/session/DeviceLogoutError.h"
#include "ui/session/SessionManager.h"
#include "ui/signin/SignInScreen.h"

#include <QPointer>
#include <QUrl>

namespace quolm::ui {
namespace {

SignInState screenState(SignInController::Phase phase) {
    switch (phase) {
    case SignInController::Phase::Restoring:
        return SignInState::Restoring;
    case SignInController::Phase::SigningIn:
        return SignInState::SigningIn;
    case SignInController::Phase::SigningOut:
        return SignInState::SigningOut;
    case SignInController::Phase::SignedOut:
    case SignInController::Phase::SignedIn:
        break;
    }
    return SignInState::SignedOut;
}

SignInDeviceFlow screenFlow(const DeviceFlow &flow) {
    return {flow.deviceCode, flow.userCode, flow.verificationUriComplete, int(flow.expiresInSeconds)};
}

} // namespace

SignInController::SignInController(CoreApi &api, SessionManager &session, SignInScreen &screen,
                                   QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_screen(screen)
    , m_methodsClient(api) {
    connect(&screen, &SignInScreen::passwordSubmitted, this,
            [this](const QString &username, const QString &password) {
                runDetached(runPassword(username, password));
            });
    connect(&screen, &SignInScreen::websiteAuthorizationRequested, this,
            [this] { authorize(QStringLiteral("account")); });
    connect(&screen, &SignInScreen::googleRequested, this, [this] { authorize(QStringLiteral("google")); });
    connect(&screen, &SignInScreen::retrySignOutRequested, this, &SignInController::signOut);
    connect(&screen, &SignInScreen::retryAvailabilityRequested, this, &SignInController::retryAvailability);
    connect(&screen, &SignInScreen::cancelRequested, this, [this] { runDetached(runCancel()); });
    connect(&screen, &SignInScreen::checkRequested, this,
            [this] { recover(SignInRecoveryState::Action::Check, {}); });
    connect(&screen, &SignInScreen::reopenRequested, this,
            [this](const QString &url) { recover(SignInRecoveryState::Action::Open, url); });
    connect(&api, &CoreApi::authRequired, this, &SignInController::onAuthRequired);
    render();
}

void SignInController::start() {
    enter(Phase::Restoring);
    runDetached(runStart());
}

QCoro::Task<> SignInController::runStart() {
    // The methods come through the core API, which outlives this controller
    // and ends its requests only when it closes: by then the controller may
    // be gone.
    const QPointer<SignInController> self(this);
    const quint64 attempt = m_attempt;
    // Both requests leave at once; each is awaited whatever the other did so
    // neither is dropped while still running.
    auto restore = m_session.restoreToken();
    auto methods = m_methodsClient.load();
    std::optional<QString> token;
    QString failure;
    try {
        token = co_await std::move(restore);
    } catch (...) {
        failure = currentFailureCode();
    }
    std::optional<SignInMethods> loaded;
    try {
        loaded = co_await std::move(methods);
    } catch (...) {
        if (failure.isEmpty())
            failure = currentFailureCode();
    }
    if (!self)
        co_return;
    if (loaded) {
        m_methods = *loaded;
        m_availabilityCheckFailed = false;
        render();
    }
    // Someone signed in, out or lost the session meanwhile: that decides.
    if (attempt != m_attempt || m_phase != Phase::Restoring)
        co_return;
    if (!failure.isEmpty()) {
        m_errorCode = failure;
        enter(Phase::SignedOut);
    } else if (token) {
        enterSignedIn({});
    } else {
        enter(Phase::SignedOut);
    }
}

void SignInController::retryAvailability() {
    if (m_passwordSubmitting)
        return;
    m_availabilityCheckFailed = false;
    render();
    runDetached(reloadMethods());
}

QCoro::Task<> SignInController::reloadMethods() {
    const QPointer<SignInController> self(this);
    std::optional<SignInMethods> loaded;
    try {
        auto load = m_methodsClient.load();
        loaded = co_await std::move(load);
    } catch (...) {
    }
    if (!self)
        co_return;
    m_availabilityCheckFailed = !loaded;
    if (loaded)
        m_methods = *loaded;
    render();
}

QCoro::Task<> SignInController::runPassword(QString username, QString password) {
    // One sign-in at a time: Enter pressed again while it runs does nothing.
    if (m_passwordSubmitting)
        co_return;
    if (m_signingOut) {
        m_passwordFailure = QString();
        render();
        co_return;
    }
    m_signOutNotice.clear();
    resetAccountContext(AccountResetReason::SignIn);
    m_passwordSubmitting = true;
    m_passwordFailure.reset();
    const quint64 run = ++m_passwordRun;
    render();
    const quint64 generation = m_api.sessionGeneration();
    // A sign-in overtaken by a website sign-in, a cancel, a sign-out or the
    // session running out reports nothing: whatever moved the session
    // generation also ended the submission, so the form is usable again as
    // soon as the screen shows it, even while the answer is still on its way.
    try {
        auto login = m_session.authClient().passwordLogin(username, password);
        const QJsonObject user = co_await std::move(login);
        if (generation != m_api.sessionGeneration()) {
            endPassword(run);
            co_return;
        }
        m_errorCode.clear();
        setFlow(std::nullopt);
        m_passwordSubmitting = false;
        enterSignedIn(user);
    } catch (...) {
        const QString code = currentFailureCode();
        if (generation == m_api.sessionGeneration())
            m_passwordFailure = code;
        endPassword(run);
    }
}

void SignInController::endPassword(quint64 run) {
    if (run != m_passwordRun)
        return;
    m_passwordSubmitting = false;
    render();
}

void SignInController::authorize(const QString &method) {
    if (m_cancelling || m_signingOut || m_signOutRetry)
        return;
    runDetached(runAuthorization(method));
}

QCoro::Task<> SignInController::runAuthorization(QString method) {
    m_signOutNotice.clear();
    resetAccountContext(AccountResetReason::SignIn);
    const quint64 attempt = ++m_attempt;
    setFlow(std::nullopt);
    m_errorCode.clear();
    enter(Phase::SigningIn);
    try {
        auto login = m_session.beginLogin(method, [this, attempt](const DeviceFlow &flow) {
            if (attempt != m_attempt)
                return;
            setFlow(screenFlow(flow));
            render();
        });
        co_await std::move(login);
        if (attempt != m_attempt || m_phase != Phase::SigningIn)
            co_return;
        setFlow(std::nullopt);
        enterSignedIn({});
    } catch (...) {
        const QString code = currentFailureCode();
        if (attempt != m_attempt || m_phase != Phase::SigningIn)
            co_return;
        m_errorCode = code.isEmpty() ? QStringLiteral("AUTH_FAILED") : code;
        setFlow(std::nullopt);
        enter(Phase::SignedOut);
    }
}

void SignInController::recover(SignInRecoveryState::Action action, const QString &url) {
    if (!m_flow || m_cancelling || !m_recovery.start(action))
        return;
    render();
    if (action == SignInRecoveryState::Action::Check)
        runDetached(runCheck());
    else
        runDetached(runReopen(url));
}

void SignInController::recoveryFinished(const std::optional<QString> &failure, const QString &checkStatus) {
    // The way back may have dropped the device code meanwhile.
    if (!m_flow)
        return;
    if (failure)
        m_recovery.failed(*failure);
    else
        m_recovery.succeeded(checkStatus);
    render();
}

QCoro::Task<> SignInController::runCheck() {
    const quint64 attempt = m_attempt;
    try {
        auto check = m_session.checkLogin();
        const ExchangeResult result = co_await std::move(check);
        recoveryFinished(std::nullopt, result.status);
        if (result.isApproved() && !m_cancelling && attempt == m_attempt && m_phase == Phase::SigningIn) {
            m_errorCode.clear();
            setFlow(std::nullopt);
            enterSignedIn(result.user);
        }
    } catch (...) {
        recoveryFinished(currentFailureCode());
    }
}

QCoro::Task<> SignInController::runReopen(QString url) {
    // The page opens through the Host, which may answer after this
    // controller is gone.
    const QPointer<SignInController> self(this);
    std::optional<QString> failure;
    try {
        auto opened = m_session.openVerificationPage(QUrl(url));
        co_await std::move(opened);
    } catch (...) {
        failure = currentFailureCode();
    }
    if (self)
        recoveryFinished(failure);
}

QCoro::Task<> SignInController::runCancel() {
    if (m_cancelling)
        co_return;
    resetAccountContext(AccountResetReason::Cancel);
    m_cancelling = true;
    render();
    try {
        auto cancel = m_session.cancelLogin();
        co_await std::move(cancel);
    } catch (...) {
        // The attempt is abandoned either way; the screen goes back to the
        // forms whatever the wind-down reported.
    }
    setFlow(std::nullopt);
    m_errorCode.clear();
    m_cancelling = false;
    enter(Phase::SignedOut);
}

void SignInController::signOut() {
    if (m_signingOut)
        return;
    if (m_confirm && !m_confirm())
        return;
    runDetached(runSignOut());
}

QCoro::Task<> SignInController::runSignOut() {
    m_signingOut = true;
    enter(Phase::SigningOut);
    resetAccountContext(AccountResetReason::SignOut);
    setFlow(std::nullopt);
    m_errorCode.clear();
    m_signOutNotice.clear();
    m_signOutRetry = false;
    render();
    // Started now, without waiting: it runs alongside the logout.
    std::optional<SharedResult<void>> pending;
    if (m_signOutWait)
        pending = SharedResult<void>::start(m_signOutWait);

    AbortController limit;
    limit.abortAfter(signOutLimit, QStringLiteral("DEVICE_AUTH_CANCELLED"));
    QString notice = QStringLiteral("account.loggedOut");
    try {
        auto logout = m_session.authClient().logout(limit.signal());
        co_await std::move(logout);
    } catch (const DeviceLogoutError &error) {
        notice = error.localCleared() ? QStringLiteral("account.logoutUnconfirmed")
                                      : QStringLiteral("account.logoutLocalFailed");
    } catch (...) {
        // Nothing says the stored token is gone, so this device counts as
        // still signed in until a retry succeeds.
        notice = QStringLiteral("account.logoutLocalFailed");
    }
    if (pending) {
        AbortController waitLimit;
        waitLimit.abortAfter(signOutWaitLimit, QStringLiteral("SIGN_OUT_WAIT_ENDED"));
        try {
            co_await pending->wait(waitLimit.signal());
        } catch (...) {
            // Too slow or failed: the sign-out ends all the same.
        }
    }
    m_signOutNotice = notice;
    m_signOutRetry = notice == QLatin1String("account.logoutLocalFailed");
    m_signingOut = false;
    enter(Phase::SignedOut);
}

void SignInController::onAuthRequired() {
    if (m_signingOut || m_phase == Phase::SigningOut)
        return;
    resetAccountContext(AccountResetReason::SessionExpired);
    m_errorCode = QStringLiteral("SESSION_EXPIRED");
    enter(Phase::SignedOut);
}

void SignInController::resetAccountContext(AccountResetReason reason) {
    Q_EMIT accountContextResetting(reason);
    m_api.advanceSessionGeneration();
    ++m_attempt;
    // Whatever password sign-in ran is overtaken: its answer will be
    // dropped, so the form must not wait for it.
    m_passwordSubmitting = false;
    m_user = {};
    Q_EMIT accountContextReset();
}

void SignInController::enterSignedIn(const QJsonObject &user) {
    m_user = user;
    enter(Phase::SignedIn);
}

void SignInController::enter(Phase phase) {
    const Phase previous = m_phase;
    m_phase = phase;
    render();
    if (previous == phase)
        return;
    Q_EMIT phaseChanged(phase);
    if (phase == Phase::SignedIn)
        Q_EMIT signedIn(m_user);
    else if (previous == Phase::SignedIn)
        Q_EMIT signedOut();
}

void SignInController::setFlow(std::optional<SignInDeviceFlow> flow) {
    const bool sameCode = m_flow && flow && m_flow->deviceCode == flow->deviceCode;
    m_flow = std::move(flow);
    if (!sameCode)
        m_recovery = {};
}

SignInView SignInController::view() const {
    SignInView view;
    view.state = screenState(m_phase);
    view.signedIn = m_phase == Phase::SignedIn;
    view.methods = m_methods;
    view.errorCode = m_errorCode;
    view.signOutNotice = m_signOutNotice;
    view.signOutRetry = m_signOutRetry;
    view.password.submitting = m_passwordSubmitting;
    view.password.failure = m_passwordFailure;
    view.password.availabilityCheckFailed = m_availabilityCheckFailed;
    view.device.flow = m_flow;
    view.device.cancelling = m_cancelling;
    view.device.recovery = m_recovery;
    return view;
}

void SignInController::render() {
    m_screen.render(view());
}

} // namespace quolm::ui
