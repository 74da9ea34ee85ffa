#pragma once

#include "ui/signin/AccountResetReason.h"
#include "ui/signin/SignInMethodsClient.h"
#include "ui/signin/SignInView.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quolm::ui {

class CoreApi;
class SessionManager;
class SignInScreen;

// The shell's sign-in state and the flows that move it: restoring at start,
// password and website sign-in, cancel, sign-out and the session running out.
// It is the one source of what the sign-in screen shows: after every change it
// renders the whole view into the screen, and it answers the intents the
// screen emits. It tells the shell when to show the signed-in layout; it owns
// no tokens itself.
class SignInController final : public QObject {
    Q_OBJECT
public:
    enum class Phase { Restoring, SignedOut, SigningIn, SignedIn, SigningOut };
    // Asks the customer to confirm a sign-out ("account.logoutConfirm").
    using Confirmation = std::function<bool()>;

    // Work that a sign-out lets finish after the logout, for at most
    // signOutWaitLimit (the voice room being left, say); started with the
    // sign-out by whoever set it, awaited only here.
    using SignOutWait = std::function<QCoro::Task<>()>;

    // A sign-out that hangs still ends on this device after this long.
    std::chrono::milliseconds signOutLimit{10000};
    std::chrono::milliseconds signOutWaitLimit{3000};

    SignInController(CoreApi &api, SessionManager &session, SignInScreen &screen, QObject *parent = nullptr);

    // Without one every sign-out goes ahead unasked.
    void setSignOutConfirmation(Confirmation confirmation) { m_confirm = std::move(confirmation); }
    // Called as the sign-out begins; what it answers is awaited after the
    // logout, for at most signOutWaitLimit.
    void setSignOutWait(SignOutWait wait) { m_signOutWait = std::move(wait); }

    // Restores the stored session and loads the sign-in methods together.
    void start();
    // The account view's sign-out; the screen's retry button runs it too.
    void signOut();

    Phase phase() const { return m_phase; }
    quint64 attempt() const { return m_attempt; }
    // The signed-in account as the sign-in answered it; empty after a restore.
    const QJsonObject &user() const { return m_user; }
    const QString &errorCode() const { return m_errorCode; }
    const QString &signOutNotice() const { return m_signOutNotice; }
    bool signOutRetry() const { return m_signOutRetry; }
    bool signingOut() const { return m_signingOut; }
    bool cancelling() const { return m_cancelling; }
    // What the screen shows now.
    SignInView view() const;

Q_SIGNALS:
    void signedIn(const QJsonObject &user);
    // The state left "signedIn".
    void signedOut();
    // An account change begins: whatever is filed under the account that was
    // current (drafts) goes now, while the session generation still names it.
    void accountContextResetting(AccountResetReason reason);
    // Everything of the previous account must go; the session generation has
    // already moved.
    void accountContextReset();
    void phaseChanged(SignInController::Phase phase);

private:
    QCoro::Task<> runStart();
    QCoro::Task<> reloadMethods();
    QCoro::Task<> runPassword(QString username, QString password);
    void endPassword(quint64 run);
    QCoro::Task<> runAuthorization(QString method);
    QCoro::Task<> runCheck();
    QCoro::Task<> runReopen(QString url);
    void retryAvailability();
    void recover(SignInRecoveryState::Action action, const QString &url);
    void recoveryFinished(const std::optional<QString> &failure, const QString &checkStatus = {});
    void setFlow(std::optional<SignInDeviceFlow> flow);
    QCoro::Task<> runCancel();
    QCoro::Task<> runSignOut();

    void authorize(const QString &method);
    void onAuthRequired();
    void resetAccountContext(AccountResetReason reason);
    void enter(Phase phase);
    void enterSignedIn(const QJsonObject &user);
    void render();

    CoreApi &m_api;
    SessionManager &m_session;
    SignInScreen &m_screen;
    SignInMethodsClient m_methodsClient;
    Confirmation m_confirm;

    Phase m_phase = Phase::Restoring;
    SignInMethods m_methods;
    std::optional<SignInDeviceFlow> m_flow;
    // Belongs to the device code in m_flow; a new code starts it afresh.
    SignInRecoveryState m_recovery;
    // A password sign-in runs: the form stays locked until it ends or
    // something overtakes it.
    bool m_passwordSubmitting = false;
    quint64 m_passwordRun = 0;
    std::optional<QString> m_passwordFailure;
    bool m_availabilityCheckFailed = false;
    QString m_errorCode;
    QString m_signOutNotice;
    bool m_signOutRetry = false;
    SignOutWait m_signOutWait;
    bool m_cancelling = false;
    bool m_signingOut = false;
    quint64 m_attempt = 0;
    QJsonObject m_user;
};

} // namespace quolm::ui
