#pragma once

#include "async/AbortController.h"
#include "async/SingleFlight.h"
#include "ui/net/HttpResponse.h"
#include "ui/session/DeviceCodeRegistry.h"
#include "ui/session/DeviceExchanges.h"
#include "ui/session/DeviceFlow.h"
#include "ui/session/ExchangeResult.h"
#include "ui/session/LogoutOutcome.h"
#include "ui/session/RunningOperations.h"
#include "ui/session/SignOut.h"
#include "ui/session/TokenRevoker.h"
#include "ui/session/TokenState.h"
#include "ui/session/TokenStoreQueue.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CoreApi;
class RefreshTokenStore;

// Owns the session's tokens: the access token in memory only, the refresh
// token in the token store. Every sign-in, refresh and sign-out runs as a
// guarded operation tied to the identity epoch, so one that has been
// overtaken by a newer attempt or a sign-out can never install its tokens.
class AuthClient final {
public:
    static constexpr auto defaultClientType = "raruri";
    static constexpr int maxDeviceCodes = DeviceCodeRegistry::maxCodes;

    // Periods tests shorten.
    struct Limits {
        std::chrono::milliseconds operation{15000};
        std::chrono::milliseconds logout{5000};
        std::chrono::milliseconds revoke{5000};
        // A token this close to its expiry is refreshed before it is handed
        // out, so a request never leaves with a token that dies on the way.
        std::chrono::milliseconds expiryMargin{30000};
    };

    AuthClient(CoreApi &api, RefreshTokenStore &tokenStore, const Clock &clock,
               QString clientType = QString::fromLatin1(defaultClientType));
    ~AuthClient();
    AuthClient(const AuthClient &) = delete;
    AuthClient &operator=(const AuthClient &) = delete;

    void setLimits(Limits limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Answers the signed-in `user`.
    QCoro::Task<QJsonObject> passwordLogin(QString username, QString password);
    QCoro::Task<DeviceFlow> startLogin(QString method, AbortSignal signal = {});
    QCoro::Task<ExchangeResult> exchange(QString deviceCode, AbortSignal signal = {});
    // The access token, refreshed when needed; nothing when signed out.
    QCoro::Task<std::optional<QString>> getAccessToken();
    // Answers both flags true, or fails with DeviceLogoutError.
    QCoro::Task<LogoutOutcome> logout(AbortSignal signal = {});
    // Winds down a device sign-in whose controller the caller has just
    // aborted: waits for its exchanges to settle and, when an approval won
    // the race and installed tokens, signs out again. Work started with a
    // signal is recognised by that signal being aborted, so call this only
    // after aborting it, and with one device sign-in running at a time.
    QCoro::Task<> cancelDeviceLogin(AbortSignal signal);

    bool logoutInProgress() const { return m_signOut.active(); }
    bool restoreBlocked() const { return m_tokens.restoreBlocked(); }
    quint64 epoch() const { return m_epoch; }
    int deviceCodeCount() const { return m_deviceCodes.count(); }
    bool knowsDeviceCode(const QString &deviceCode) const { return m_deviceCodes.knows(deviceCode); }

private:
    using Operation = RunningOperations::Operation;

    std::shared_ptr<Operation> startOperation(RunningOperations::Kind kind, const AbortSignal &callerSignal);
    void checkCurrent(const Operation &operation) const;
    void beginIdentityAttempt();
    SignOut::Ended endSession();
    bool closing() const;

    QCoro::Task<QString> installTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body,
                                            std::shared_ptr<bool> writingBegan);
    QCoro::Task<QString> applyTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body);
    QCoro::Task<std::optional<QString>> refresh();
    QCoro::Task<ExchangeResult> runExchange(QString deviceCode, AbortSignal signal, quint64 epoch);
    QCoro::Task<HttpResponse> post(QString path, QJsonObject body, AbortSignal signal);

    CoreApi &m_api;
    QString m_clientType;
    Limits m_limits;
    quint64 m_epoch = 0;
    // Aborted when the client goes: every operation and a sign-out in flight
    // end while the client still exists, and nothing new starts.
    AbortController m_lifetime;

    TokenState m_tokens;
    TokenStoreQueue m_store;
    // The refresh token rotates on each answer, so a second refresh running
    // beside the first would present a token the server has already seen used.
    SingleFlight<std::optional<QString>> m_refreshFlight;
    RunningOperations m_operations;
    DeviceCodeRegistry m_deviceCodes;
    DeviceExchanges m_exchanges;
    TokenRevoker m_revoker;
    SignOut m_signOut;
};

} // namespace quolm::ui
