/*
 * Serves the signed-in customer's account endpoints on the development server. Each route first
 * resolves the bearer token to an account, then passes that account by reference to a handler,
 * which reads it or changes it in place and answers in JSON. Linking Google starts here by handing
 * out a launch address that carries a one-time state from AccountSecurity. Unlinking asks the same
 * object whether the account has failed too often, and reports wrong passwords back to it.
 */
#include "AccountRoutes.h"

#include "AccountSecurity.h"
#include "AuthState.h"
#include "BearerAuth.h"
#include "GoogleLinkPage.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QUrlQuery>

namespace quolm::devserver {

namespace {

// The client marks every body it sends as JSON; a body sent as anything else
// is refused, so a client that forgets the header finds out here rather than
// at the real service.
bool declaresJson(const QHttpServerRequest &request) {
    // The first Content-Type header found decides. Parameters are cut off before comparing, so
    // "Application/JSON; charset=utf-8" passes, while a request with no such header falls through
    // to false.
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            return value.split(';').first().trimmed().compare("application/json", Qt::CaseInsensitive) == 0;
    }
    return false;
}

// An empty result covers both a wrong content type and a body that RouteGroup rejects, so callers
// answer both with one error.
std::optional<QJsonObject> jsonBody(const QHttpServerRequest &request) {
    return declaresJson(request) ? RouteGroup::jsonObjectBody(request) : std::nullopt;
}

} // namespace

AccountRoutes::AccountRoutes(AuthState &auth, AccountSecurity &security, std::function<QUrl()> origin)
    : m_auth(auth)
    , m_security(security)
    , m_origin(std::move(origin)) {}

void AccountRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    using Handle = QHttpServerResponse (AccountRoutes::*)(const QHttpServerRequest &, AuthAccount &);
    // The inner lambda runs on later requests, long after this function has returned, so it copies
    // the handler pointer and this. This object must therefore outlive the server's routes.
    const auto route = [&](const char *path, Method method, Handle handle) {
        server.route(QString::fromLatin1(path), method,
                     guarded([this, handle](const QHttpServerRequest &request) {
                         // BearerAuth gives a const account, but the handlers may modify it, so it
                         // is looked up again by id for a mutable pointer. If either step finds
                         // nothing, the request is refused and no handler runs.
                         const AuthAccount *holder = BearerAuth::account(m_auth, request);
                         AuthAccount *account = holder ? m_auth.accountById(holder->id) : nullptr;
                         return account ? (this->*handle)(request, *account) : BearerAuth::refused();
                     }));
    };
    route("/api/v1/account/profile", Method::Get, &AccountRoutes::profile);
    route("/api/v1/account/profile", Method::Patch, &AccountRoutes::updateProfile);
    route("/api/v1/account/website-profile", Method::Get, &AccountRoutes::websiteProfile);
    route("/api/v1/account/social/google/begin", Method::Post, &AccountRoutes::beginGoogle);
    route("/api/v1/account/social/google/reconfirm-unbind", Method::Post, &AccountRoutes::unbindGoogle);
}

QJsonObject AccountRoutes::identityProfile(const AuthAccount &account) {
    QJsonObject profile{{QStringLiteral("displayName"), account.displayName},
                        {QStringLiteral("email"), account.username}};
    const WebsiteProfile &website = account.website;
    // An identity-specific id wins when one is set; otherwise the website's id is used. The omit
    // flag beats both, leaving the key out instead of sending null.
    if (!website.omitIdentityWpUserId)
        profile.insert(QStringLiteral("wpUserId"), website.identityWpUserId.value_or(website.wpUserId));
    return profile;
}

QHttpServerResponse AccountRoutes::profile(const QHttpServerRequest &, AuthAccount &account) {
    return json({{QStringLiteral("profile"), identityProfile(account)}});
}

QHttpServerResponse AccountRoutes::updateProfile(const QHttpServerRequest &request, AuthAccount &account) {
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return invalidRequest(QStringLiteral("the body must be a JSON object sent as application/json"));
    const QJsonValue wanted = body->value(QLatin1String("displayName"));
    // QString counts UTF-16 units, as the client's 40-character field does.
    const QString name = wanted.toString().trimmed();
    // The length is checked after trimming, and the trimmed text is what gets stored: "  Al " has
    // 2 characters left and is accepted as "Al", while " A " is refused. A value that is not a
    // string is refused whatever its content.
    if (!wanted.isString() || name.size() < minDisplayNameLength || name.size() > maxDisplayNameLength)
        return error(QStringLiteral("DISPLAY_NAME_INVALID"), StatusCode::BadRequest,
                     QStringLiteral("\"displayName\" must be a string of %1 to %2 characters after trimming")
                         .arg(minDisplayNameLength)
                         .arg(maxDisplayNameLength));
    account.displayName = name;
    return json({{QStringLiteral("profile"), identityProfile(account)}});
}

// The id here has its own omit flag and ignores the identity override, so this answer and the one
// from identityProfile can differ for the same account.
QHttpServerResponse AccountRoutes::websiteProfile(const QHttpServerRequest &, AuthAccount &account) {
    const WebsiteProfile &website = account.website;
    QJsonObject profile{{QStringLiteral("displayName"), account.displayName},
                        {QStringLiteral("email"), account.username},
                        {QStringLiteral("passwordLoginEnabled"), website.passwordLoginEnabled}};
    if (!website.omitProfileWpUserId)
        profile.insert(QStringLiteral("wpUserId"), website.wpUserId);
    return json({{QStringLiteral("profile"), profile},
                 {QStringLiteral("identities"), website.identities()},
                 {QStringLiteral("providers"), website.providers()}});
}

QHttpServerResponse AccountRoutes::beginGoogle(const QHttpServerRequest &, AuthAccount &account) {
    // Both refusals come before beginLink, so a request that cannot succeed stores no state and
    // pushes out no pending one.
    if (!account.website.googleBindingAvailable)
        return error(QStringLiteral("GOOGLE_BINDING_UNAVAILABLE"), StatusCode::ServiceUnavailable);
    if (account.website.googleLinked)
        return error(QStringLiteral("GOOGLE_ALREADY_LINKED"), StatusCode::Conflict);
    // The client opens only addresses under the core API's own launch path,
    // so the consent page lives there.
    QUrl launch = m_origin();
    // Path and query are both replaced, so only the scheme, host and port of the origin matter.
    // The state in the query is what later ties the browser's visit to this account, as the
    // address carries no account id.
    launch.setPath(QString::fromLatin1(GoogleLinkPage::path));
    launch.setQuery(QUrlQuery{{QStringLiteral("intent"), QStringLiteral("link")},
                              {QStringLiteral("state"), m_security.beginLink(account.id)}});
    return json({{QStringLiteral("authorizationUrl"), launch.toString(QUrl::FullyEncoded)}});
}

QHttpServerResponse AccountRoutes::unbindGoogle(const QHttpServerRequest &request, AuthAccount &account) {
    const std::optional<QJsonObject> body = jsonBody(request);
    if (!body)
        return invalidRequest(QStringLiteral("the body must be a JSON object sent as application/json"));
    // The account's own state is no secret to its signed-in customer: it is
    // answered before the password is looked at, so a futile try costs none
    // of the customer's attempts.
    if (!account.website.googleLinked)
        return error(QStringLiteral("GOOGLE_NOT_LINKED"), StatusCode::Conflict);
    // Without password sign-in, removing Google would leave the customer no way back into the
    // account.
    if (!account.website.passwordLoginEnabled)
        return error(QStringLiteral("GOOGLE_UNBIND_LAST_METHOD"), StatusCode::Conflict,
                     QStringLiteral("Google is the account's only sign-in method"));
    // While limited even the right password is refused, so a guesser learns
    // nothing from the answers.
    if (m_security.unbindLimited(account.id))
        return error(QStringLiteral("UNBIND_RATE_LIMITED"), StatusCode::TooManyRequests);
    const QJsonValue password = body->value(QLatin1String("password"));
    // A missing, non-string or empty password gets the same answer as a wrong one, but returns
    // before recordUnbindFailure and so does not count as an attempt.
    if (!password.isString() || password.toString().isEmpty())
        return error(QStringLiteral("INVALID_PASSWORD"), StatusCode::Forbidden);
    if (!account.password.matches(password.toString())) {
        m_security.recordUnbindFailure(account.id);
        return error(QStringLiteral("INVALID_PASSWORD"), StatusCode::Forbidden);
    }
    // Reached only with a matching password. The identities are read after the change, so the
    // answer already shows the account without Google.
    account.website.unlinkGoogle();
    return json({{QStringLiteral("identities"), account.website.identities()}});
}

} // namespace quolm::devserver
