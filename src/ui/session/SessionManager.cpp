#include "ui/session/SessionManager.h"

#include "async/SleepFor.h"
#include "common/Clock.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"

#include <QJsonObject>

#include <algorithm>

namespace quolm::ui {
namespace {

const QString cancelled = QStringLiteral("DEVICE_AUTH_CANCELLED");

} // namespace

SessionManager::SessionManager(CoreApi &api, RefreshTokenStore &tokenStore, HostBridge &bridge,
                               const Clock &clock, bool developmentProfile)
    : m_api(api)
    , m_pages(bridge)
    , m_clock(clock)
    , m_auth(api, tokenStore, clock)
    , m_developmentProfile(developmentProfile) {}

std::unique_ptr<SessionManager> SessionManager::create(CoreApi &api, RefreshTokenStore &tokenStore,
                                                       HostBridge &bridge, const Clock &clock) {
    return std::make_unique<SessionManager>(api, tokenStore, bridge, clock, api.apiBase().isLoopback());
}

QCoro::Task<QString> SessionManager::getToken() {
    auto restored = m_auth.getAccessToken();
    const std::optional<QString> token = co_await std::move(restored);
    if (token)
        co_return *token;
    auto login = beginLogin(QStringLiteral("account"));
    const QString signedIn = co_await std::move(login);
    co_return signedIn;
}

QCoro::Task<std::optional<QString>> SessionManager::restoreToken() {
    auto restored = m_auth.getAccessToken();
    const std::optional<QString> token = co_await std::move(restored);
    co_return token;
}

QCoro::Task<QString> SessionManager::beginLogin(QString method, FlowCallback onFlow) {
    if (!loginRunning()) {
        m_attemptController = AbortController();
        m_flow.reset();
        const AbortSignal signal = m_attemptController.signal();
        auto attempt = SharedResult<QString>::start(
            [this, method, onFlow, signal] { return runAttempt(method, onFlow, signal); });
        if (!attempt.settled()) {
            m_attempt = attempt;
            attempt.whenSettled([this, attempt] {
                if (m_attempt && m_attempt->sameAs(attempt)) {
                    m_attempt.reset();
                    m_flow.reset();
                }
            });
        }
        const QString token = co_await attempt;
        co_return token;
    }
    const auto attempt = *m_attempt;
    const QString token = co_await attempt;
    co_return token;
}

QCoro::Task<QString> SessionManager::runAttempt(QString method, FlowCallback onFlow, AbortSignal signal) {
    {
        auto restored = m_auth.getAccessToken();
        const std::optional<QString> token = co_await std::move(restored);
        signal.throwIfAborted();
        if (token)
            co_return *token;
    }

    auto started = m_auth.startLogin(method, signal);
    const DeviceFlow flow = co_await std::move(started);
    m_flow = flow;
    if (onFlow)
        onFlow(flow);

    if (m_developmentProfile) {
        auto approval = approveForDevelopment(flow, signal);
        co_await std::move(approval);
    } else {
        try {
            auto opened = openPage(QUrl(flow.verificationUriComplete));
            co_await std::move(opened);
        } catch (...) {
            // The attempt goes on polling: the sign-in screen offers to open
            // the page again, and says so when that fails too.
        }
    }
    signal.throwIfAborted();

    const qint64 deadline = m_clock.nowMs() + qint64(flow.expiresInSeconds * 1000);
    const auto interval =
        std::max(m_minimumPollInterval, std::chrono::milliseconds(qint64(flow.intervalSeconds * 1000)));
    while (m_clock.nowMs() < deadline) {
        if (!m_developmentProfile) {
            auto wait = m_pollWait ? m_pollWait(interval, signal) : sleepFor(interval, signal);
            co_await std::move(wait);
        }
        {
            // The check button may have completed the exchange meanwhile.
            auto current = m_auth.getAccessToken();
            const std::optional<QString> token = co_await std::move(current);
            signal.throwIfAborted();
            if (token)
                co_return *token;
        }
        if (m_clock.nowMs() >= deadline)
            break;
        auto exchanged = m_auth.exchange(flow.deviceCode, signal);
        const ExchangeResult result = co_await std::move(exchanged);
        if (result.isApproved()) {
            auto current = m_auth.getAccessToken();
            const std::optional<QString> token = co_await std::move(current);
            if (!token)
                throw Failure(QStringLiteral("DEVICE_AUTH_ACCESS_TOKEN_MISSING"));
            co_return *token;
        }
        if (m_developmentProfile)
            throw Failure(QStringLiteral("DEV_DEVICE_EXCHANGE_NOT_APPROVED"));
    }

    auto last = m_auth.getAccessToken();
    const std::optional<QString> token = co_await std::move(last);
    if (!token)
        throw Failure(QStringLiteral("DEVICE_AUTH_EXPIRED"));
    co_return *token;
}

QCoro::Task<> SessionManager::approveForDevelopment(DeviceFlow flow, AbortSignal signal) {
    QJsonObject body;
    body.insert(QStringLiteral("userCode"), flow.userCode);
    body.insert(QStringLiteral("profile"), QString::fromLatin1(developmentProfileName));
    auto sent = m_api.plainRequest(QStringLiteral("/api/v1/auth/device/dev-approve"),
                                   RequestOptions::postJson(body, signal));
    const HttpResponse response = co_await std::move(sent);
    if (!response.ok())
        throw response.refusal(QStringLiteral("DEV_DEVICE_APPROVAL_FAILED"));
}

QCoro::Task<> SessionManager::openPage(QUrl url) {
    if (m_openPage) {
        auto opened = m_openPage(url);
        co_await std::move(opened);
    } else {
        auto opened = m_pages.open(url);
        co_await std::move(opened);
    }
}

QCoro::Task<ExchangeResult> SessionManager::checkLogin() {
    if (!loginRunning() || !m_flow)
        throw Failure(QStringLiteral("DEVICE_AUTH_NOT_STARTED"));
    const QString deviceCode = m_flow->deviceCode;
    const AbortSignal signal = m_attemptController.signal();
    auto exchanged = m_auth.exchange(deviceCode, signal);
    const ExchangeResult result = co_await std::move(exchanged);
    co_return result;
}

QCoro::Task<> SessionManager::cancelLogin() {
    const AbortSignal signal = m_attemptController.signal();
    m_attemptController.abort(cancelled);
    if (m_attempt) {
        const auto attempt = *m_attempt;
        try {
            co_await attempt;
        } catch (...) {
            // The attempt ends with the cancel; that is what was asked for.
        }
    }
    auto wound = m_auth.cancelDeviceLogin(signal);
    co_await std::move(wound);
}

} // namespace quolm::ui
