#pragma once

#include "LoopbackHostGuard.h"
#include "RouteGroup.h"

#include <QUrl>

#include <functional>

namespace quolm::devserver {

class AuthCallLog;
class AuthState;
struct TokenPair;

// The core API's sign-in service under /api/v1/auth/: the sign-in methods,
// password sign-in, device authorization, token refresh and sign-out.
// Nothing here logs a password or a token.
class AuthRoutes final : public RouteGroup {
public:
    // origin answers the server's own base URL, which stands in for the
    // website the device authorization page lives on.
    // Every answer is also recorded in calls.
    AuthRoutes(AuthState &auth, AuthCallLog &calls, std::function<QUrl()> origin);

    void registerRoutes(QHttpServer &server) override;

    // The body of every successful sign-in, refresh and device exchange.
    static QJsonObject tokenAnswer(const TokenPair &tokens);

private:
    QHttpServerResponse providers(const QHttpServerRequest &request);
    QHttpServerResponse password(const QHttpServerRequest &request);
    QHttpServerResponse refresh(const QHttpServerRequest &request);
    QHttpServerResponse logout(const QHttpServerRequest &request);
    QHttpServerResponse deviceStart(const QHttpServerRequest &request);
    QHttpServerResponse deviceToken(const QHttpServerRequest &request);
    QHttpServerResponse devApprove(const QHttpServerRequest &request);

    AuthState &m_auth;
    AuthCallLog &m_calls;
    std::function<QUrl()> m_origin;
    // Approving without a password is for this machine's own requests only.
    LoopbackHostGuard m_local;
};

} // namespace quolm::devserver
