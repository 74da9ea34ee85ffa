#include "ui/session/AuthClient.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/net/ServerDuration.h"
#include "ui/session/TokenAnswer.h"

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

} // namespace

AuthClient::AuthClient(CoreApi &api, RefreshTokenStore &tokenStore, const Clock &clock, QString clientType)
    : m_api(api)
    , m_clientType(std::move(clientType))
    , m_tokens(clock)
    , m_store(tokenStore)
    , m_revoker(api)
    , m_signOut(m_store, m_revoker, m_lifetime.signal(), [this] { return endSession(); }) {}

AuthClient::~AuthClient() {
    // The steps that resume here see the closed client and give up instead
    // of starting a store clear or a revocation that would outlive it.
    m_lifetime.abort(cancelled);
    m_operations.abortAll(cancelled);
}

bool AuthClient::closing() const {
    return m_lifetime.aborted();
}

std::shared_ptr<AuthClient::Operation> AuthClient::startOperation(RunningOperations::Kind kind,
                                                                  const AbortSignal &callerSignal) {
    if (m_signOut.active())
        throw logoutInProgressFailure();
    if (callerSignal.aborted() || closing())
        throw cancelledFailure();
    AbortController controller({callerSignal, m_lifetime.signal()});
    controller.abortAfter(m_limits.operation, cancelled);
    return m_operations.add(m_epoch, kind, std::move(controller));
}

void AuthClient::checkCurrent(const Operation &operation) const {
    // The operation's own mark first: a step that resumes after the client
    // went away (a store write answering late) stops there, before reading
    // the client.
    if (operation.controller.aborted() || operation.epoch != m_epoch || m_signOut.active())
        throw cancelledFailure();
}

void AuthClient::beginIdentityAttempt() {
    if (m_signOut.active())
        throw logoutInProgressFailure();
    ++m_epoch;
    m_exchanges.forgetApproval();
    m_tokens.dropAccessToken();
    m_refreshFlight.forget();
    m_tokens.blockRestore();
    m_operations.abortAll(cancelled);
}

SignOut::Ended AuthClient::endSession() {
    SignOut::Ended ended{m_tokens.accessToken(), m_tokens.knownRefreshToken(),
                         m_operations.identityRunning()};
    ++m_epoch;
    m_tokens.blockRestore();
    m_tokens.forget();
    m_exchanges.forgetApproval();
    m_refreshFlight.forget();
    m_operations.abortAll(cancelled);
    return ended;
}

// Throughout this file a called coroutine is made into a named task before it
// is awaited: GCC 12 destroys by-value argument temporaries of an awaited call
// twice once the caller suspends, which freed shared state under us.
QCoro::Task<HttpResponse> AuthClient::post(QString path, QJsonObject body, AbortSignal signal) {
    auto sent = m_api.plainRequest(std::move(path), RequestOptions::postJson(body, std::move(signal)));
    HttpResponse response = co_await std::move(sent);
    co_return response;
}

// ---- token answers ----

QCoro::Task<QString> AuthClient::installTokenAnswer(std::shared_ptr<Operation> operation, QJsonObject body,
                                                    std::shared_ptr<bool> writingBegan) {
    const auto answer = TokenAnswer::read(body);
    if (!answer)
        throw Failure(QStringLiteral("DEVICE_AUTH_INVALID_RESPONSE"));
    checkCurrent(*operation);
    const AbortSignal signal = operation->signal();
    auto written = m_store.write(
        answer->refreshToken, [this, operation] { checkCurrent(*operation); }, writingBegan, signal);
    co_await std::move(written);
    checkCurrent(*operation);
    m_tokens.install(*answer);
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
        m_tokens.blockRestore();
        m_tokens.forget();
        // Only a write this attempt began can have left its token behind, and
        // a newer attempt owns the store once the epoch moved.
        const quint64 epoch = operation->epoch;
        runDetached(
            m_store.clearIf([this, epoch, writingBegan] { return *writingBegan && epoch == m_epoch; }),
            [](const QString &) {});
    }
    // Tokens the server handed out but this device will not keep must not
    // stay valid on the server either.
    const QJsonValue access = body.value(QStringLiteral("accessToken"));
    const QJsonValue refreshValue = body.value(QStringLiteral("refreshToken"));
    if (access.isString() && refreshValue.isString()) {
        const AbortSignal limit = AbortSignal::timeout(m_limits.revoke, cancelled);
        auto revocation = m_revoker.revoke(access.toString(), refreshValue.toString(), limit);
        co_await std::move(revocation);
    }
    std::rethrow_exception(failure);
}

// ---- access token and refresh ----

QCoro::Task<std::optional<QString>> AuthClient::getAccessToken() {
    if (m_signOut.active() || m_tokens.restoreBlocked())
        co_return std::nullopt;
    // Held in a const copy: QCoro's return_value(U &&) moves from any
    // non-const lvalue named in co_return.
    const std::optional<QString> held = m_tokens.usableAccessToken(m_limits.expiryMargin);
    if (held)
        co_return held;
    auto flight = m_refreshFlight.run([this] { return refresh(); });
    co_return co_await std::move(flight);
}

QCoro::Task<std::optional<QString>> AuthClient::refresh() {
    const auto operation = startOperation(RunningOperations::Kind::Refresh, {});
    const RunningOperations::Scope scope(m_operations, *operation);
    const AbortSignal signal = operation->signal();
    auto read = m_store.read(signal);
    const std::optional<QString> stored = co_await std::move(read);
    checkCurrent(*operation);
    m_tokens.noteRefreshToken(stored);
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
            auto cleared = m_store.clear(signal);
            co_await std::move(cleared);
        } catch (...) {
            // Dropped from memory below all the same.
        }
        checkCurrent(*operation);
        m_tokens.forget();
        m_tokens.blockRestore();
        co_return std::nullopt;
    }
    auto applied = applyTokenAnswer(operation, response.json());
    const QString accessToken = co_await std::move(applied);
    co_return accessToken;
}

// ---- sign-in ----

QCoro::Task<QJsonObject> AuthClient::passwordLogin(QString username, QString password) {
    beginIdentityAttempt();
    const auto operation = startOperation(RunningOperations::Kind::Password, {});
    const RunningOperations::Scope scope(m_operations, *operation);
    QJsonObject body;
    body.insert(QStringLiteral("username"), username);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("clientType"), m_clientType);
    auto sent = post(QStringLiteral("/api/v1/auth/password"), body, operation->signal());
    const HttpResponse response = co_await std::move(sent);
    if (!response.ok()) {
        checkCurrent(*operation);
        throw response.refusal(QStringLiteral("PASSWORD_LOGIN_FAILED"));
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
    const auto operation = startOperation(RunningOperations::Kind::DeviceStart, signal);
    const RunningOperations::Scope scope(m_operations, *operation);
    QJsonObject body;
    body.insert(QStringLiteral("clientType"), m_clientType);
    body.insert(QStringLiteral("authMethod"), method);
    auto sent = post(QStringLiteral("/api/v1/auth/device/start"), body, operation->signal());
    const HttpResponse response = co_await std::move(sent);
    checkCurrent(*operation);
    if (!response.ok())
        throw response.refusal(QStringLiteral("DEVICE_AUTH_START_FAILED"));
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
    m_deviceCodes.record(flow.deviceCode, m_epoch);
    co_return flow;
}

QCoro::Task<ExchangeResult> AuthClient::exchange(QString deviceCode, AbortSignal signal) {
    if (m_signOut.active())
        throw logoutInProgressFailure();
    if (signal.aborted())
        throw cancelledFailure();
    if (m_deviceCodes.supersededAt(deviceCode, m_epoch))
        throw cancelledFailure();
    // The check button and the polling loop may both ask about one approval:
    // the second must see it, not a fresh exchange the server would refuse.
    // A const copy, so co_return cannot move the kept result away.
    const std::optional<ExchangeResult> completed = m_exchanges.approval(deviceCode, m_epoch);
    if (completed) {
        const ExchangeResult result = *completed;
        co_return result;
    }

    const std::optional<SharedResult<ExchangeResult>> running = m_exchanges.running(deviceCode, m_epoch);
    if (running) {
        const auto flight = *running;
        co_return co_await flight.wait(signal);
    }

    m_deviceCodes.record(deviceCode, m_epoch);
    const quint64 epoch = m_epoch;
    auto flight = SharedResult<ExchangeResult>::start(
        [this, deviceCode, signal, epoch] { return runExchange(deviceCode, signal, epoch); });
    m_exchanges.track(deviceCode, epoch, signal, flight);
    co_return co_await flight.wait(signal);
}

QCoro::Task<ExchangeResult> AuthClient::runExchange(QString deviceCode, AbortSignal signal, quint64 epoch) {
    const auto operation = startOperation(RunningOperations::Kind::Exchange, signal);
    const RunningOperations::Scope scope(m_operations, *operation);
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
        throw response.refusal(QStringLiteral("DEVICE_AUTH_EXCHANGE_FAILED"));
    }
    const QJsonObject answer = response.json();
    auto applied = applyTokenAnswer(operation, answer);
    co_await std::move(applied);
    ExchangeResult result{QString::fromLatin1(ExchangeResult::approved),
                          answer.value(QStringLiteral("user")).toObject()};
    if (epoch == m_epoch && !signal.aborted())
        m_exchanges.keepApproval(deviceCode, result, signal, epoch);
    co_return result;
}

QCoro::Task<> AuthClient::cancelDeviceLogin(AbortSignal signal) {
    if (!signal.aborted())
        co_return;
    // Operations started with the signal are linked to it and have stopped
    // already; their exchanges may still be finishing a token write.
    const QList<SharedResult<ExchangeResult>> settling = m_exchanges.cancelled();
    for (const auto &flight : settling) {
        try {
            co_await flight;
        } catch (...) {
            // The cancelled exchange's own failure is expected here.
        }
    }
    // The website approved before the cancel arrived: the customer asked
    // not to be signed in, so those tokens go again.
    if (m_exchanges.approvalCancelled(m_epoch)) {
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
    return m_signOut.run(std::move(signal), m_limits.logout);
}

} // namespace quolm::ui
