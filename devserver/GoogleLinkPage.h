#pragma once

#include "LoopbackHostGuard.h"
#include "RouteGroup.h"

namespace quolm::devserver {

class AccountSecurity;
class AuthState;
struct AuthAccount;

// Stands in for Google's consent screen when a customer links Google to the
// account: GET <path>?intent=link&state=… (what the browser opens, no token)
// names the account and shows a form with the Google address; posting the
// form to the same address (URL-encoded "email") links Google to that
// account with the address as the identity's label and spends the state.
class GoogleLinkPage final : public RouteGroup {
public:
    static constexpr char path[] = "/api/v1/auth/social/launch";
    // Longer than any mail address can be.
    static constexpr int maxAddressLength = 254;

    // The page and its form answer only requests the guard lets through.
    GoogleLinkPage(AuthState &auth, AccountSecurity &security, LoopbackHostGuard local);

    void registerRoutes(QHttpServer &server) override;

private:
    struct Launch {
        QString state;
        // Null when the request names no live link state.
        AuthAccount *account = nullptr;
    };
    Launch launchOf(const QHttpServerRequest &request) const;

    QHttpServerResponse show(const QHttpServerRequest &request);
    QHttpServerResponse approve(const QHttpServerRequest &request);
    static QHttpServerResponse refused(const QString &text, StatusCode status);
    static QString form(const QString &state, const AuthAccount &account, const QString &address,
                        const QString &problem);

    AuthState &m_auth;
    AccountSecurity &m_security;
    LoopbackHostGuard m_local;
};

} // namespace quolm::devserver
