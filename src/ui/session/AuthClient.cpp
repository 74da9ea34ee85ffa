#include "ui/session/AuthClient.h"

#include "common/Clock.h"
#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/net/ServerDuration.h"
#include "ui/session/DeviceLogoutError.h"
#include "ui/session/RefreshTokenStore.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <exception>

namespace quolm::ui {
namespace {

const QString cancelled = QStringLiteral("DEVICE_AUTH_CANCELLED");

Failure cancelledFailure() {
    return Failure(cancelled);
}

Failure logoutInProgressFailure() {
    return Failure(QStringLiteral("AUTH_LOGOUT_IN_PROGRESS"));
}

// A refused call names its own code when the server gave one.
Failure refusal(const HttpResponse &response, const char *fallback) {
    const QString code = response.json().value(QStringLiteral("error")).toString();
    return Failure(code.isEmpty() ? QString::fromLatin1(fallback) : code, response.status);
}

std::optional<QString> nonEmpty(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

struct AuthClient::TokenAnswer {
    QString accessToken;
    QString refreshToken;
    double accessExpiresInSeconds = 0;
    QJsonObject user;

    static std::optional<TokenAnswer> read(const QJsonObject &body) {
        const QJsonValue access = body.value(QStringLiteral("accessToken"));
        const QJsonValue refresh = body.value(QStringLiteral("refreshToken"));
        // A lifetime beyond the cap is cut to it, so the expiry always fits
        // the clock's milliseconds.
        const std::optional<double> seconds =
            ServerDuration::seconds(body.value(QStringLiteral("accessExpiresInSeconds")), 0,
                                    ServerDuration::maxAccessLifetimeSeconds);
        if (!access.isString() || access.toString().isEmpty() || !refresh.isString() ||
            refresh.toString().isEmpty() || !seconds || *seconds <= 0)
            return std::nullopt;
        return TokenAnswer{access.toString(), refresh.toString(), *seconds,
                           body.value(QStringLiteral("user")).toObject()};
    }
};

struct AuthClient::LocalClear {
    std::optional<QString> token;
    bool readFailed = false;
    bool cleared = false;
};

class AuthClient::OperationScope {
public:
    OperationScope(AuthClient &client, std::uint64_t id)
        : m_client(client)
        , m_id(id) {}
    ~OperationScope() { m_client.m_operations.erase(m_id); }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    AuthClient &m_client;
    std::uint64_t m_id;
};

AuthClient::AuthClient(CoreApi &api, RefreshTokenStore &tokenStore, const Clock &clock, QString clientType)
    : m_api(api)
    , m_tokenStore(tokenStore)
    , m_clock(clock)
    , m_clientType(std::move(clientType)) {}

AuthClient::~AuthClient() {
    // The steps that resume here see the closed client and give up instead
    // of starting a store clear or a revocation that would outlive it.
    m_lifetime.abort(cancelled);
    abortAllOperations();
}

bool AuthClient::closing() const {
    return m_lifetime.aborted();
}

std::shared_ptr<AuthClient::Operation> AuthClient::startOperation(const QString &kind,
                                                                  const AbortSignal &callerSignal) {
    if (m_logoutActive)
        throw logoutInProgressFailure();
    if (callerSignal.aborted() || closing())
        throw cancelledFailure();
    auto operation = std::make_shared<Operation>(
        Operation{++m_nextOperationId, m_epoch, kind, AbortController({callerSignal, m_lifetime.signal()})});
    operation->controller.abortAfter(m_limits.operation, cancelled);
    m_operations.emplace(operation->id, operation);
    return operation;
}

void AuthClient::checkCurrent(const Operation &operation) const {
    // The operation's own mark first: a step that resumes after the client
    // went away (a store write answering late) stops there, before reading
    // the client.
    if (operation.controller.aborted() || operation.epoch != m_epoch || m_logoutActive)
        throw cancelledFailure();
}

void AuthClient::abortAllOperations() {
    // An abort may resume a waiting step at once, and that step may end and
    // leave the set: work on a copy.
    const auto running = m_operations;
    for (const auto &[id, operation] : running)
        operation->controller.abort(cancelled);
}

bool AuthClient::identityOperationRunning() const {
    for (const auto &[id, operation] : m_operations) {
        if (operation->kind == QLatin1String("password") || operation->kind == QLatin1String("exchange"))
            return true;
    }
    return false;
}

void AuthClient::forgetTokens() {
    m_accessToken.reset();
    m_accessExpiresAt = 0;
    m_knownRefreshToken.reset();
}

void AuthClient::beginIdentityAttempt() {
    if (m_logoutActive)
        throw logoutInProgressFailure();
    ++m_epoch;
    m_completedExchange.reset();
    m_accessToken.reset();
    m_accessExpiresAt = 0;
    m_refreshPromise.reset();
    m_restoreBlocked = true;
    abortAllOperations();
}

void AuthClient::recordDeviceCode(const QString &deviceCode) {
    if (m_deviceCodeEpochs.contains(deviceCode))
        m_deviceCodeOrder.erase(std::find(m_deviceCodeOrder.begin(), m_deviceCodeOrder.end(), deviceCode));
    m_deviceCodeEpochs.insert(deviceCode, m_epoch);
    m_deviceCodeOrder.push_back(deviceCode);
    while (int(m_deviceCodeOrder.size()) > maxDeviceCodes) {
        m_deviceCodeEpochs.remove(m_deviceCodeOrder.front());
        m_deviceCodeOrder.pop_front();
    }
}

// Throughout this file a called coroutine is made into a named task before it
// is awaited: GCC 12 destroys by-value argument temporaries of an awaited call
// twice once the caller suspends, which freed shared state under us.
QCoro::Task<HttpResponse> AuthClient::post(QString path, QJsonObject body, AbortSignal signal) {
    RequestOptions options;
    options.method = "POST";
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    options.signal = std::move(signal);
    auto sent = m_api.plainRequest(std::move(path), std::move(options));
    HttpResponse response = co_await std::move(sent);
    co_return response;
}

// ---- token answers ----

QCoro::Task<> AuthClient::storeToken(std::shared_ptr<Operation> operation, QString refreshToken,
                                     std::shared_ptr<bool> writingBegan) {
    checkCurrent(*operation);
    *writingBegan = true;
    co_await m_tokenStore.setRefreshToken(refreshToken);
    checkCurrent(*operation);
}

QCoro::Task<> AuthClient::clearAfterFailedWrite(quint64 epoch, std::shared_ptr<bool> writingBegan) {
    // Only a write this attempt began can have left its token behind, and a
    // newer attempt owns the store once the epoch moved.
    if (!*writingBegan || epoch != m_epoch)
        co_return;
    co_await m_tokenStore.clearRefreshToken();
}

QCoro::Task<QString> AuthClient::installTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body,
                                                    std::shared_ptr<bool> writingBegan) {
    const auto answer = TokenAnswer::read(body);
    if (!answer)
        throw Failure(QStringLiteral("DEVICE_AUTH_INVALID_RESPONSE"));
    checkCurrent(*operation);
    const QString refreshToken = answer->refreshToken;
    const AbortSignal signal = operation->signal();
    auto written =
        m_storeQueue.run([this, operation, refreshToken,
                          writingBegan] { return storeToken(operation, refreshToken, writingBegan); },
                         signal);
    co_await std::move(written);
    checkCurrent(*operation);
    m_knownRefreshToken = answer->refreshToken;
    m_accessToken = answer->accessToken;
    m_accessExpiresAt = m_clock.nowMs() + qint64(answer->accessExpiresInSeconds * 1000);
    m_restoreBlocked = false;
    co_return answer->accessToken;
}

QCoro::Task<QString> AuthClient::applyTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body) {
    auto writingBegan = std::make_shared<bool>(false);
    std::optional<QString> installed;
    std::exception_ptr failure;
    try {
        auto install = installTokenAnswer(operation, body, writingBegan);
        installed = co_await std::move(install);
    } catch (...) {
        failure = std::current_exception();
    }
    if (installed)
        co_return *installed;
    if (closing())
        std::rethrow_exception(failure);

    if (operation->epoch == m_epoch) {
        m_restoreBlocked = true;
        forgetTokens();
        const quint64 epoch = operation->epoch;
        runDetached(m_storeQueue.run(
                        [this, epoch, writingBegan] { return clearAfterFailedWrite(epoch, writingBegan); }),
                    [](const QString &) {});
    }
    // Tokens the server handed out but this device will not keep must not
    // stay valid on the server either.
    const QJsonValue access = body.value(QStringLiteral("accessToken"));
    const QJsonValue refreshValue = body.value(QStringLiteral("refreshToken"));
    if (access.isString() && refreshValue.isString()) {
        const AbortSignal limit = AbortSignal::timeout(m_limits.revoke, cancelled);
        auto revocation = revoke(access.toString(), refreshValue.toString(), limit);
        co_await std::move(revocation);
    }
    std::rethrow_exception(failure);
}

// ---- access token and refresh ----

QCoro::Task<std::optional<QString>> AuthClient::getAccessToken() {
    if (m_logoutActive || m_restoreBlocked)
        co_return std::nullopt;
    if (m_accessToken && m_clock.nowMs() < m_accessExpiresAt - m_limits.expiryMargin.count()) {
        // Returned through a copy: QCoro's return_value(U &&) moves from any
        // non-const lvalue named in co_return, which emptied the held token
        // for the next caller.
        const std::optional<QString> held = m_accessToken;
        co_return held;
    }
    if (m_refreshPromise) {
        // Every caller shares the one refresh: the token rotates on each
        // answer, so a second refresh would present an already used token.
        const auto flight = *m_refreshPromise;
        co_return co_await flight;
    }
    auto flight = SharedResult<std::optional<QString>>::start([this] { return refresh(); });
    if (!flight.settled()) {
        m_refreshPromise = flight;
        flight.whenSettled([this, flight] {
            if (m_refreshPromise && m_refreshPromise->sameAs(flight))
                m_refreshPromise.reset();
        });
    }
    co_return co_await flight;
}

QCoro::Task<std::optional<QString>> AuthClient::refresh() {
    const auto operation = startOperation(QStringLiteral("refresh"), {});
    const OperationScope scope(*this, operation->id);
    auto *store = &m_tokenStore;
    const AbortSignal signal = operation->signal();
    auto read = m_storeQueue.run([store] { return store->getRefreshToken(); }, signal);
    const std::optional<QString> stored = nonEmpty(co_await std::move(read));
    checkCurrent(*operation);
    m_knownRefreshToken = stored;
    if (!stored)
        co_return std::nullopt;

    QJsonObject body;
    body.insert(QStringLiteral("refreshToken"), *stored);
    auto sent = post(QStringLiteral("/api/v1/auth/refresh"), body, signal);
    const HttpResponse response = co_await std::move(sent);
    if (!response.ok()) {
        checkCurrent(*operation);
        // The server is busy or down: the stored token may still be good.
        if (response.status == 429 || response.status >= 500)
            throw Failure(QStringLiteral("SESSION_SERVER_UNAVAILABLE"), response.status);
        // The token was refused: the customer has to sign in again. A store
        // that cannot forget it does not make it usable again, so the
        // session ends here either way.
        try {
            auto cleared = m_storeQueue.run([store] { return store->clearRefreshToken(); }, signal);
            co_await std::move(cleared);
        } catch (...) {
            // Dropped from memory below all the same.
        }
        checkCurrent(*operation);
        forgetTokens();
        m_restoreBlocked = true;
        co_return std::nullopt;
    }
    auto applied = applyTokenAnswer(operation, response.json());
    const QString accessToken = co_await std::move(applied);
    co_return accessToken;
}

// ---- sign-in ----

QCoro::Task<QJsonObject> AuthClient::passwordLogin(QString username, QString password) {
    beginIdentityAttempt();
    const auto operation = startOperation(QStringLiteral("password"), {});
    const OperationScope scope(*this, operation->id);
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("clientType"), m_clientType);
    auto sent = post(QStringLiteral("/api/v1/auth/password"), body, operation->signal());
    const HttpResponse response = co_await std::move(sent);
    if (!response.ok()) {
        checkCurrent(*operation);
        throw refusal(response, "PASSWORD_LOGIN_FAILED");
    }
    const QJsonObject answer = response.json();
    auto applied = applyTokenAnswer(operation, answer);
    co_await std::move(applied);
    co_return answer.value(QStringLiteral("user")).toObject();
}

QCoro::Task<DeviceFlow> AuthClient::startLogin(QString method, AbortSignal signal) {
    if (signal.aborted())
        throw cancelledFailure();
    beginIdentityAttempt();
    const auto operation = startOperation(QStringLiteral("start"), signal);
    const OperationScope scope(*this, operation->id);
    QJsonObject body;
    body.insert(QStringLiteral("clientType"), m_clientType);
    body.insert(QStringLiteral("authMethod"), method);
    auto sent = post(QStringLiteral("/api/v1/auth/device/start"), body, operation->signal());
    const HttpResponse response = co_await std::move(sent);
    checkCurrent(*operation);
    if (!response.ok())
        throw refusal(response, "DEVICE_AUTH_START_FAILED");
    const QJsonObject json = response.json();
    DeviceFlow flow;
    flow.deviceCode = json.value(QStringLiteral("deviceCode")).toString();
    flow.userCode = json.value(QStringLiteral("userCode")).toString();
    flow.verificationUriComplete = json.value(QStringLiteral("verificationUriComplete")).toString();
    // A lifetime or interval that is missing or not a number counts as 0: the
    // flow is over at once, or polls at the shortest period.
    flow.expiresInSeconds = ServerDuration::seconds(json.value(QStringLiteral("expiresInSeconds")), 0,
                                                    ServerDuration::maxDeviceFlowSeconds)
                                .value_or(0);
    flow.intervalSeconds = ServerDuration::seconds(json.value(QStringLiteral("intervalSeconds")), 0,
                                                   ServerDuration::maxPollIntervalSeconds)
                               .value_or(0);
    recordDeviceCode(flow.deviceCode);
    co_return flow;
}

QCoro::Task<ExchangeResult> AuthClient::exchange(QString deviceCode, AbortSignal signal) {
    if (m_logoutActive)
        throw logoutInProgressFailure();
    if (signal.aborted())
        throw cancelledFailure();
    const auto issued = m_deviceCodeEpochs.constFind(deviceCode);
    if (issued != m_deviceCodeEpochs.constEnd() && *issued != m_epoch)
        throw cancelledFailure();
    // The check button and the polling loop may both ask about one approval:
    // the second must see it, not a fresh exchange the server would refuse.
    if (m_completedExchange && m_completedExchange->deviceCode == deviceCode &&
        m_completedExchange->epoch == m_epoch) {
        // A copy, so co_return cannot move the kept result away.
        const ExchangeResult completed = m_completedExchange->result;
        co_return completed;
    }

    const auto running = m_deviceExchanges.constFind(deviceCode);
    if (running != m_deviceExchanges.constEnd() && running->epoch == m_epoch && !running->result.settled()) {
        const auto flight = running->result;
        co_return co_await flight.wait(signal);
    }

    recordDeviceCode(deviceCode);
    const quint64 epoch = m_epoch;
    auto flight = SharedResult<ExchangeResult>::start(
        [this, deviceCode, signal, epoch] { return runExchange(deviceCode, signal, epoch); });
    if (!flight.settled()) {
        m_deviceExchanges.insert(deviceCode, DeviceExchange{epoch, signal, flight});
        flight.whenSettled([this, deviceCode, flight] {
            const auto entry = m_deviceExchanges.constFind(deviceCode);
            if (entry != m_deviceExchanges.constEnd() && entry->result.sameAs(flight))
                m_deviceExchanges.erase(entry);
        });
    }
    co_return co_await flight.wait(signal);
}

QCoro::Task<ExchangeResult> AuthClient::runExchange(QString deviceCode, AbortSignal signal, quint64 epoch) {
    const auto operation = startOperation(QStringLiteral("exchange"), signal);
    const OperationScope scope(*this, operation->id);
    QJsonObject body;
    body.insert(QStringLiteral("deviceCode"), deviceCode);
    auto sent = post(QStringLiteral("/api/v1/auth/device/token"), body, operation->signal());
    const HttpResponse response = co_await std::move(sent);
    if (response.status == 202) {
        checkCurrent(*operation);
        co_return ExchangeResult{QString::fromLatin1(ExchangeResult::pending), {}};
    }
    if (!response.ok()) {
        checkCurrent(*operation);
        throw refusal(response, "DEVICE_AUTH_EXCHANGE_FAILED");
    }
    const QJsonObject answer = response.json();
    auto applied = applyTokenAnswer(operation, answer);
    co_await std::move(applied);
    ExchangeResult result{QString::fromLatin1(ExchangeResult::approved),
                          answer.value(QStringLiteral("user")).toObject()};
    if (epoch == m_epoch && !signal.aborted())
        m_completedExchange = CompletedExchange{deviceCode, result, signal, epoch};
    co_return result;
}

QCoro::Task<> AuthClient::cancelDeviceLogin(AbortSignal signal) {
    if (!signal.aborted())
        co_return;
    // Operations started with the signal are linked to it and have stopped
    // already; their exchanges may still be finishing a token write.
    QList<SharedResult<ExchangeResult>> settling;
    for (const auto &entry : std::as_const(m_deviceExchanges)) {
        if (entry.signal.aborted())
            settling.append(entry.result);
    }
    for (const auto &flight : std::as_const(settling)) {
        try {
            co_await flight;
        } catch (...) {
            // The cancelled exchange's own failure is expected here.
        }
    }
    // The website approved before the cancel arrived: the customer asked
    // not to be signed in, so those tokens go again.
    if (m_completedExchange && m_completedExchange->signal.aborted() &&
        m_completedExchange->epoch == m_epoch) {
        try {
            auto signedOut = logout();
            co_await std::move(signedOut);
        } catch (...) {
            // A failed sign-out has already dropped the tokens in memory.
        }
    }
}

// ---- sign-out ----

QCoro::Task<LogoutOutcome> AuthClient::logout(AbortSignal signal) {
    if (!m_logoutPromise) {
        m_logoutActive = true;
        auto flight = SharedResult<LogoutOutcome>::start([this, signal] { return runLogout(signal); });
        if (!flight.settled()) {
            m_logoutPromise = flight;
            flight.whenSettled([this, flight] {
                if (m_logoutPromise && m_logoutPromise->sameAs(flight)) {
                    m_logoutPromise.reset();
                    m_logoutActive = false;
                }
            });
        } else {
            m_logoutActive = false;
        }
        co_return co_await flight;
    }
    const auto flight = *m_logoutPromise;
    co_return co_await flight;
}

QCoro::Task<AuthClient::LocalClear> AuthClient::clearLocally(std::optional<QString> notedRefreshToken) {
    LocalClear local;
    try {
        auto read = m_tokenStore.getRefreshToken();
        local.token = nonEmpty(co_await std::move(read));
    } catch (...) {
        local.readFailed = true;
    }
    if (!local.token)
        local.token = nonEmpty(notedRefreshToken);
    try {
        co_await m_tokenStore.clearRefreshToken();
        local.cleared = true;
    } catch (...) {
        local.cleared = false;
    }
    co_return local;
}

QCoro::Task<bool> AuthClient::revokeAfterLogout(std::optional<QString> accessToken,
                                                std::optional<QString> refreshToken, bool identityRunning,
                                                SharedResult<LocalClear> local, AbortSignal limit) {
    if (accessToken || refreshToken) {
        auto revocation = revoke(accessToken, refreshToken, limit);
        const bool revoked = co_await std::move(revocation);
        co_return revoked;
    }
    const LocalClear read = co_await local.wait(limit);
    if (read.token) {
        auto revocation = revoke(std::nullopt, read.token, limit);
        const bool revoked = co_await std::move(revocation);
        co_return revoked;
    }
    // Nothing was ever handed out on this device, so there is nothing to
    // revoke, unless the store could not be read or a sign-in may be about
    // to receive tokens the server already issued.
    co_return !read.readFailed && !identityRunning;
}

QCoro::Task<LogoutOutcome> AuthClient::runLogout(AbortSignal signal) {
    const std::optional<QString> accessToken = nonEmpty(m_accessToken);
    const std::optional<QString> refreshToken = nonEmpty(m_knownRefreshToken);
    const bool identityRunning = identityOperationRunning();

    ++m_epoch;
    m_restoreBlocked = true;
    forgetTokens();
    m_completedExchange.reset();
    m_refreshPromise.reset();
    abortAllOperations();

    AbortController limit({signal, m_lifetime.signal()});
    limit.abortAfter(m_limits.logout, QStringLiteral("DEVICE_LOGOUT_TIMEOUT"));

    auto local = SharedResult<LocalClear>::start([this, refreshToken] {
        return m_storeQueue.run([this, refreshToken] { return clearLocally(refreshToken); });
    });
    auto revocation =
        SharedResult<bool>::start([this, accessToken, refreshToken, identityRunning, local, limit] {
            return revokeAfterLogout(accessToken, refreshToken, identityRunning, local, limit.signal());
        });

    LogoutOutcome outcome;
    try {
        const LocalClear done = co_await local.wait(limit.signal());
        outcome.localCleared = done.cleared;
    } catch (...) {
        outcome.localCleared = false;
    }
    try {
        const bool revoked = co_await revocation.wait(limit.signal());
        outcome.revoked = revoked && !identityRunning;
    } catch (...) {
        outcome.revoked = false;
    }
    if (!outcome.localCleared || !outcome.revoked)
        throw DeviceLogoutError(outcome);
    co_return outcome;
}

QCoro::Task<bool> AuthClient::revoke(std::optional<QString> accessToken, std::optional<QString> refreshToken,
                                     AbortSignal signal) {
    RequestOptions options;
    options.method = "POST";
    options.headers.set("Content-Type", "application/json");
    if (accessToken && !accessToken->isEmpty())
        options.headers.set("Authorization", "Bearer " + accessToken->toUtf8());
    QJsonObject body;
    if (refreshToken && !refreshToken->isEmpty())
        body.insert(QStringLiteral("refreshToken"), *refreshToken);
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    options.signal = std::move(signal);
    bool revoked = false;
    try {
        auto sent = m_api.plainRequest(QStringLiteral("/api/v1/auth/logout"), std::move(options));
        const HttpResponse response = co_await std::move(sent);
        revoked = response.ok() && response.json().value(QStringLiteral("revoked")).toBool(false);
    } catch (...) {
        revoked = false;
    }
    co_return revoked;
}

} // namespace quolm::ui
