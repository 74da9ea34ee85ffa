#pragma once

#include "RouteGroup.h"

#include <QUrl>

#include <functional>

namespace quolm::devserver {

class AccountSecurity;
class AuthState;
struct AuthAccount;

// The signed-in customer's own account under /api/v1/account/: the account
// identity and its display name, the website profile with the linked
// identities, and linking or unlinking Google. A wrong password on unlinking
// is a 403, never a 401: a 401 would sign the customer out.
class AccountRoutes final : public RouteGroup {
public:
    // origin answers the server's own base URL, where the browser finds the
    // Google consent page.
    AccountRoutes(AuthState &auth, AccountSecurity &security, std::function<QUrl()> origin);

    void registerRoutes(QHttpServer &server) override;

    static constexpr int minDisplayNameLength = 2;
    static constexpr int maxDisplayNameLength = 40;

private:
    // {"wpUserId"?, "displayName", "email"}, as GET /api/v1/account/profile
    // serves it (its own wpUserId, or none, when /dev/account says so).
    static QJsonObject identityProfile(const AuthAccount &account);

    QHttpServerResponse profile(const QHttpServerRequest &request, AuthAccount &account);
    QHttpServerResponse updateProfile(const QHttpServerRequest &request, AuthAccount &account);
    QHttpServerResponse websiteProfile(const QHttpServerRequest &request, AuthAccount &account);
    QHttpServerResponse beginGoogle(const QHttpServerRequest &request, AuthAccount &account);
    QHttpServerResponse unbindGoogle(const QHttpServerRequest &request, AuthAccount &account);

    AuthState &m_auth;
    AccountSecurity &m_security;
    std::function<QUrl()> m_origin;
};

} // namespace quolm::devserver
