/*
 * Finds the account behind a request by taking the bearer token from its headers and asking the
 * sign-in state whose session it is.
 */
#include "BearerAuth.h"

#include "AuthState.h"
#include "RouteGroup.h"

#include <QHttpServerRequest>

namespace quolm::devserver {

QString BearerAuth::token(const QHttpServerRequest &request) {
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("authorization", Qt::CaseInsensitive) != 0)
            continue;
        // The prefix is 7 characters with its space, so "Bearer abc" gives "abc"; a shorter value
        // or another scheme is passed over.
        if (value.size() > 7 && value.left(7).compare("bearer ", Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(value.mid(7).trimmed());
    }
    return {};
}

const AuthAccount *BearerAuth::account(const AuthState &auth, const QHttpServerRequest &request) {
    const QString accessToken = token(request);
    return accessToken.isEmpty() ? nullptr : auth.accountForAccessToken(accessToken);
}

QHttpServerResponse BearerAuth::refused() {
    return RouteGroup::error(QStringLiteral("AUTH_REQUIRED"), RouteGroup::StatusCode::Unauthorized,
                             QStringLiteral("a valid bearer access token is required"));
}

} // namespace quolm::devserver
