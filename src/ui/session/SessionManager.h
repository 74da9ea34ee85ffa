#pragma once

#include "async/AbortController.h"
#include "async/SharedResult.h"
#include "ui/session/AuthClient.h"
#include "ui/session/AuthPageOpener.h"
#include "ui/session/DeviceFlow.h"
#include "ui/session/ExchangeResult.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CoreApi;
class HostBridge;
class RefreshTokenStore;

// The session as the application shell sees it: the token provider of every
// signed-in request, restoring at start, and the device-authorization
// attempt that polls until the website reports the approval.
class SessionManager final {
public:
    static constexpr auto developmentProfileName = "client";
    using FlowCallback = std::function<void(const DeviceFlow &)>;
    // Opens the website's authorization page and raises when it cannot. The
    // attempt goes on without the page (the sign-in screen offers to open it
    // again); the screen's "open again" reports the failure.
    using PageOpener = std::function<QCoro::Task<>(QUrl)>;

    // A loopback API base runs with the development profile: the stand-in
    // auth service approves the device code itself instead of a browser.
    SessionManager(CoreApi &api, RefreshTokenStore &tokenStore, HostBridge &bridge, const Clock &clock,
                   bool developmentProfile);
    // Chooses the development profile from the API base.
    static std::unique_ptr<SessionManager> create(CoreApi &api, RefreshTokenStore &tokenStore,
                                                  HostBridge &bridge, const Clock &clock);

    AuthClient &authClient() { return m_auth; }
    // How the session opens its pages; the account view links a provider
    // through it too.
    const AuthPageOpener &authPages() const { return m_pages; }
    bool developmentProfile() const { return m_developmentProfile; }

    // A server that asks for no pause at all still gets one poll a second.
    static constexpr std::chrono::milliseconds defaultMinimumPollInterval{1000};
    // Waits one poll period; a test may stand in to see the period chosen
    // without sitting through it.
    using PollWait = std::function<QCoro::Task<>(std::chrono::milliseconds, AbortSignal)>;

    // The shortest wait between two polls; tests shorten it.
    void setMinimumPollInterval(std::chrono::milliseconds interval) { m_minimumPollInterval = interval; }
    void setPollWait(PollWait wait) { m_pollWait = std::move(wait); }
    void setPageOpener(PageOpener opener) { m_openPage = std::move(opener); }

    // The current token, or a website sign-in when there is none.
    QCoro::Task<QString> getToken();
    // Never starts a sign-in.
    QCoro::Task<std::optional<QString>> restoreToken();
    // One attempt at a time: a call while one runs joins it, keeping the
    // first call's method and callback.
    QCoro::Task<QString> beginLogin(QString method = QStringLiteral("account"), FlowCallback onFlow = {});
    // One immediate exchange for the running flow.
    QCoro::Task<ExchangeResult> checkLogin();
    QCoro::Task<> cancelLogin();

    // The screen's "open again": the same opener as the attempt used; a
    // failure to open is raised to the caller.
    QCoro::Task<> openVerificationPage(QUrl url) { return openPage(std::move(url)); }

    bool loginRunning() const { return m_attempt && !m_attempt->settled(); }

private:
    QCoro::Task<QString> runAttempt(QString method, FlowCallback onFlow, AbortSignal signal);
    QCoro::Task<> approveForDevelopment(DeviceFlow flow, AbortSignal signal);
    QCoro::Task<> openPage(QUrl url);

    CoreApi &m_api;
    AuthPageOpener m_pages;
    const Clock &m_clock;
    AuthClient m_auth;
    bool m_developmentProfile;
    std::chrono::milliseconds m_minimumPollInterval = defaultMinimumPollInterval;
    PollWait m_pollWait;
    PageOpener m_openPage;

    std::optional<SharedResult<QString>> m_attempt;
    AbortController m_attemptController;
    std::optional<DeviceFlow> m_flow;
};

} // namespace quolm::ui
