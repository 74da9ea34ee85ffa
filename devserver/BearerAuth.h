#pragma once

#include <QHttpServerResponse>
#include <QString>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

class AuthState;
struct AuthAccount;

// The check every signed-in route of the core API makes: the request's
// "Authorization: Bearer" access token must belong to a live session.
class BearerAuth final {
public:
    // The bearer token of request; empty when there is none.
    static QString token(const QHttpServerRequest &request);
    // The account the request's access token belongs to; null for a missing,
    // unknown, expired or revoked token.
    static const AuthAccount *account(const AuthState &auth, const QHttpServerRequest &request);
    // The answer to a request without a usable token.
    static QHttpServerResponse refused();
};

} // namespace quolm::devserver
