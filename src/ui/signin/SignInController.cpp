#include "ui/signin/SignInController.h"

#include "async/AbortController.h"
#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/session/DeviceLogoutError.h"
#include "ui/session/SessionManager.h"
#include "ui/signin/SignInDeviceBlock.h"
#include "ui/signin/SignInForms.h"
#include "ui/signin/SignInPasswordForm.h"
#include "ui/signin/SignInScreen.h"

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
    connect(&screen, &SignInScreen::retryAvailabilityRequested, this,
            [this] { runDetached(reloadMethods()); });
    connect(&screen, &SignInScreen::cancelRequested, this, [this] { runDetached(runCancel()); });
    connect(&screen, &SignInScreen::checkRequested, this, [this] { runDetached(runCheck()); });
    connect(&screen, &SignInScreen::reopenRequested, this,
            [this](const QString &url) { runDetached(runReopen(url)); });
    connect(&api, &CoreApi::authRequired, this, &SignInController::onAuthRequired);
    render();
}

void SignInController::start() {
    enter(Phase::Restoring);
    runDetached(runStart());
}

QCoro::Task<> SignInController::runStart() {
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
    try {
        SignInMethods loaded = co_await std::move(methods);
        m_methods = loaded;
        m_screen.forms()->setMethods(m_methods);
    } catch (...) {
        if (failure.isEmpty())
            failure = currentFailureCode();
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

QCoro::Task<> SignInController::reloadMethods() {
    try {
        auto load = m_methodsClient.load();
        SignInMethods loaded = co_await std::move(load);
        m_methods = loaded;
        m_screen.forms()->setMethods(m_methods);
    } catch (...) {
        m_screen.passwordForm()->availabilityCheckFailed();
    }
}

QCoro::Task<> SignInController::runPassword(QString username, QString password) {
    SignInPasswordForm *form = m_screen.passwordForm();
    if (m_signingOut) {
        form->submissionFailed({});
        co_return;
    }
    m_signOutNotice.clear();
    resetAccountContext();
    render();
    const quint64 generation = m_api.sessionGeneration();
    // Every way out ends the form's submission: a sign-in overtaken by a
    // website sign-in, a cancel or a sign-out reports nothing, but the form
    // must not stay "Signing in…" once the screen shows it again.
    try {
        auto login = m_session.authClient().passwordLogin(username, password);
        const QJsonObject user = co_await std::move(login);
        if (generation != m_api.sessionGeneration()) {
            form->submissionAbandoned();
            co_return;
        }
        m_errorCode.clear();
        m_flow.reset();
        form->submissionSucceeded();
        enterSignedIn(user);
    } catch (...) {
        const QString code = currentFailureCode();
        if (generation == m_api.sessionGeneration())
            form->submissionFailed(code);
        else
            form->submissionAbandoned();
    }
}

void SignInController::authorize(const QString &method) {
    if (m_cancelling || m_signingOut || m_signOutRetry)
        return;
    runDetached(runAuthorization(method));
}

QCoro::Task<> SignInController::runAuthorization(QString method) {
    m_signOutNotice.clear();
    resetAccountContext();
    const quint64 attempt = ++m_attempt;
    m_flow.reset();
    m_errorCode.clear();
    enter(Phase::SigningIn);
    try {
        auto login = m_session.beginLogin(method, [this, attempt](const DeviceFlow &flow) {
            if (attempt != m_attempt)
                return;
            m_flow = screenFlow(flow);
            render();
        });
        co_await std::move(login);
        if (attempt != m_attempt || m_phase != Phase::SigningIn)
            co_return;
        m_flow.reset();
        enterSignedIn({});
    } catch (...) {
        const QString code = currentFailureCode();
        if (attempt != m_attempt || m_phase != Phase::SigningIn)
            co_return;
        m_errorCode = code.isEmpty() ? QStringLiteral("AUTH_FAILED") : code;
        m_flow.reset();
        enter(Phase::SignedOut);
    }
}

QCoro::Task<> SignInController::runCheck() {
    const quint64 attempt = m_attempt;
    try {
        auto check = m_session.checkLogin();
        const ExchangeResult result = co_await std::move(check);
        if (auto *recovery = m_screen.deviceBlock()->recovery())
            recovery->actionSucceeded(result.status);
        if (result.isApproved() && !m_cancelling && attempt == m_attempt && m_phase == Phase::SigningIn) {
            m_errorCode.clear();
            m_flow.reset();
            enterSignedIn(result.user);
        }
    } catch (...) {
        const QString code = currentFailureCode();
        if (auto *recovery = m_screen.deviceBlock()->recovery())
            recovery->actionFailed(code);
    }
}

QCoro::Task<> SignInController::runReopen(QString url) {
    std::optional<QString> failure;
    try {
        auto opened = m_session.openVerificationPage(QUrl(url));
        co_await std::move(opened);
    } catch (...) {
        failure = currentFailureCode();
    }
    auto *recovery = m_screen.deviceBlock()->recovery();
    if (!recovery)
        co_return;
    if (failure)
        recovery->actionFailed(*failure);
    else
        recovery->actionSucceeded();
}

QCoro::Task<> SignInController::runCancel() {
    if (m_cancelling)
        co_return;
    resetAccountContext();
    m_cancelling = true;
    m_screen.deviceBlock()->setCancelling(true);
    try {
        auto cancel = m_session.cancelLogin();
        co_await std::move(cancel);
    } catch (...) {
        // The attempt is abandoned either way; the screen goes back to the
        // forms whatever the wind-down reported.
    }
    m_flow.reset();
    m_errorCode.clear();
    m_cancelling = false;
    m_screen.deviceBlock()->setCancelling(false);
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
    resetAccountContext();
    m_flow.reset();
    m_errorCode.clear();
    m_signOutNotice.clear();
    m_signOutRetry = false;
    render();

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
    m_signOutNotice = notice;
    m_signOutRetry = notice == QLatin1String("account.logoutLocalFailed");
    m_signingOut = false;
    enter(Phase::SignedOut);
}

void SignInController::onAuthRequired() {
    if (m_signingOut || m_phase == Phase::SigningOut)
        return;
    resetAccountContext();
    m_errorCode = QStringLiteral("SESSION_EXPIRED");
    enter(Phase::SignedOut);
}

void SignInController::resetAccountContext() {
    Q_EMIT accountContextResetting();
    m_api.advanceSessionGeneration();
    ++m_attempt;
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

void SignInController::render() {
    m_screen.setState(screenState(m_phase));
    m_screen.forms()->setErrorCode(m_errorCode);
    m_screen.forms()->setSignOutNotice(m_signOutNotice);
    m_screen.forms()->setSignOutRetry(m_signOutRetry);
    m_screen.deviceBlock()->setFlow(m_flow);
    m_screen.deviceBlock()->setCancelling(m_cancelling);
}

} // namespace quolm::ui
