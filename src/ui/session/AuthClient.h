#pragma once

#include "async/AbortController.h"
#include "async/SerialQueue.h"
#include "async/SharedResult.h"
#include "ui/net/HttpResponse.h"
#include "ui/session/DeviceFlow.h"
#include "ui/session/ExchangeResult.h"
#include "ui/session/LogoutOutcome.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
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
    static constexpr int maxDeviceCodes = 100;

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

    bool logoutInProgress() const { return m_logoutActive; }
    bool restoreBlocked() const { return m_restoreBlocked; }
    quint64 epoch() const { return m_epoch; }
    int deviceCodeCount() const { return int(m_deviceCodeOrder.size()); }
    bool knowsDeviceCode(const QString &deviceCode) const { return m_deviceCodeEpochs.contains(deviceCode); }

private:
    struct Operation {
        std::uint64_t id = 0;
        quint64 epoch = 0;
        QString kind;
        AbortController controller;
        AbortSignal signal() const { return controller.signal(); }
    };
    // Removes its operation from the running set when the step that started
    // it ends, however it ends.
    class OperationScope;
    struct TokenAnswer;
    struct LocalClear;
    struct DeviceExchange {
        quint64 epoch = 0;
        AbortSignal signal;
        SharedResult<ExchangeResult> result;
    };
    struct CompletedExchange {
        QString deviceCode;
        ExchangeResult result;
        AbortSignal signal;
        quint64 epoch = 0;
    };

    std::shared_ptr<Operation> startOperation(const QString &kind, const AbortSignal &callerSignal);
    void checkCurrent(const Operation &operation) const;
    void beginIdentityAttempt();
    void abortAllOperations();
    bool closing() const;
    bool identityOperationRunning() const;
    void forgetTokens();
    void recordDeviceCode(const QString &deviceCode);

    QCoro::Task<QString> installTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body,
                                            std::shared_ptr<bool> writingBegan);
    QCoro::Task<QString> applyTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body);
    QCoro::Task<> storeToken(std::shared_ptr<Operation> operation, QString refreshToken,
                             std::shared_ptr<bool> writingBegan);
    QCoro::Task<> clearAfterFailedWrite(quint64 epoch, std::shared_ptr<bool> writingBegan);
    QCoro::Task<std::optional<QString>> refresh();
    QCoro::Task<ExchangeResult> runExchange(QString deviceCode, AbortSignal signal, quint64 epoch);
    QCoro::Task<LogoutOutcome> runLogout(AbortSignal signal);
    QCoro::Task<LocalClear> clearLocally(std::optional<QString> notedRefreshToken);
    QCoro::Task<bool> revokeAfterLogout(std::optional<QString> accessToken,
                                        std::optional<QString> refreshToken, bool identityRunning,
                                        SharedResult<LocalClear> local, AbortSignal limit);
    QCoro::Task<bool> revoke(std::optional<QString> accessToken, std::optional<QString> refreshToken,
                             AbortSignal signal);
    QCoro::Task<HttpResponse> post(QString path, QJsonObject body, AbortSignal signal);

    CoreApi &m_api;
    RefreshTokenStore &m_tokenStore;
    const Clock &m_clock;
    QString m_clientType;
    Limits m_limits;

    std::optional<QString> m_accessToken;
    qint64 m_accessExpiresAt = 0;
    std::optional<QString> m_knownRefreshToken;
    std::optional<SharedResult<std::optional<QString>>> m_refreshPromise;
    quint64 m_epoch = 0;
    bool m_restoreBlocked = false;
    std::uint64_t m_nextOperationId = 0;
    std::map<std::uint64_t, std::shared_ptr<Operation>> m_operations;
    SerialQueue m_storeQueue;
    std::optional<SharedResult<LogoutOutcome>> m_logoutPromise;
    // Set for the whole sign-out, including the synchronous part before its
    // shared result exists, so nothing started from an abort callback slips in.
    bool m_logoutActive = false;
    QHash<QString, DeviceExchange> m_deviceExchanges;
    QHash<QString, quint64> m_deviceCodeEpochs;
    std::deque<QString> m_deviceCodeOrder;
    std::optional<CompletedExchange> m_completedExchange;
    // Aborted when the client goes: every operation and a sign-out in flight
    // end while the client still exists, and nothing new starts.
    AbortController m_lifetime;
};

} // namespace quolm::ui
