/*
 * Answers the sign-in requests over HTTP: each handler checks the request's shape, asks AuthState
 * to decide, and turns the error code or tokens it gets back into a JSON answer with a matching
 * status. The handlers keep no state of their own; accounts, sessions and device grants live in
 * AuthState, and its settings can make a service answer as unavailable. A device sign-in runs over
 * three calls: start hands out the codes, an approval marks the grant, and the next token poll
 * collects the tokens. Registration wraps every handler so that its answer is logged under its
 * path.
 */
#include "AuthRoutes.h"

#include "BearerAuth.h"

#include "AuthCallLog.h"
#include "AuthState.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QJsonArray>
#include <QUrlQuery>

namespace quolm::devserver {

namespace {

// The desktop client identifies itself as "raruri" when it signs in; the
// sign-in methods are asked for the "gaming" client family.
const QString clientType = QStringLiteral("raruri");
const QString providersClientType = QStringLiteral("gaming");

// A string member of body; nullopt when it is missing, not a string or empty.
std::optional<QString> stringMember(const QJsonObject &body, const QString &name) {
    const QJsonValue value = body.value(name);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// AuthState::signIn has four refusals; the two not named here, ACCOUNT_DISABLED and
// CLIENT_ROLE_NOT_ALLOWED, fall through to 403.
RouteGroup::StatusCode signInStatus(const QString &code) {
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return RouteGroup::StatusCode::Unauthorized;
    if (code == QLatin1String("LOGIN_RATE_LIMITED"))
        return RouteGroup::StatusCode::TooManyRequests;
    return RouteGroup::StatusCode::Forbidden;
}

} // namespace

// m_origin copies the function before m_local takes it by move. Members are initialised in the
// order the class declares them, so m_origin must stay declared before m_local, or it would copy
// an emptied function.
AuthRoutes::AuthRoutes(AuthState &auth, AuthCallLog &calls, std::function<QUrl()> origin)
    : m_auth(auth)
    , m_calls(calls)
    , m_origin(origin)
    , m_local(std::move(origin)) {}

void AuthRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    // The inner lambda outlives this call, so it holds the path and the handler by value. It also
    // holds this, so the object must live as long as the server can call its routes.
    const auto route = [&](const char *path, Method method,
                           QHttpServerResponse (AuthRoutes::*handle)(const QHttpServerRequest &)) {
        const QString name = QString::fromLatin1(path);
        server.route(name, method, guarded([this, handle, name](const QHttpServerRequest &request) {
                         QHttpServerResponse response = (this->*handle)(request);
                         // Recorded after the handler has run, because the log takes the status
                         // and the answer's body, not the request.
                         m_calls.record(name, int(response.statusCode()), response.data());
                         return response;
                     }));
    };
    route("/api/v1/auth/providers", Method::Get, &AuthRoutes::providers);
    route("/api/v1/auth/password", Method::Post, &AuthRoutes::password);
    route("/api/v1/auth/refresh", Method::Post, &AuthRoutes::refresh);
    route("/api/v1/auth/logout", Method::Post, &AuthRoutes::logout);
    route("/api/v1/auth/device/start", Method::Post, &AuthRoutes::deviceStart);
    route("/api/v1/auth/device/token", Method::Post, &AuthRoutes::deviceToken);
    route("/api/v1/auth/device/dev-approve", Method::Post, &AuthRoutes::devApprove);
}

// Password sign-in and refresh send this as it is; deviceToken adds a "status" member. The access
// token's life is given in seconds, not as a point in time.
QJsonObject AuthRoutes::tokenAnswer(const TokenPair &tokens) {
    return {
        {QStringLiteral("accessToken"), tokens.accessToken},
        {QStringLiteral("refreshToken"), tokens.refreshToken},
        {QStringLiteral("accessExpiresInSeconds"), tokens.accessExpiresInSeconds},
        {QStringLiteral("tokenType"), QStringLiteral("Bearer")},
        {QStringLiteral("user"), tokens.user},
    };
}

QHttpServerResponse AuthRoutes::providers(const QHttpServerRequest &request) {
    if (request.query().queryItemValue(QStringLiteral("clientType")) != providersClientType)
        return error(QStringLiteral("INVALID_CLIENT_TYPE"), StatusCode::BadRequest,
                     QStringLiteral("clientType must be \"gaming\""));
    const AuthSettings &settings = m_auth.settings();
    // An empty bridge version counts as an account server that is down, even with accountAvailable
    // set: the answer then has available false, a reason, and no bridgeVersion. password() refuses
    // on the same condition, so the two must change together.
    const bool accountAvailable = settings.accountAvailable && !settings.bridgeVersion.isEmpty();
    QJsonObject account{
        {QStringLiteral("method"), QStringLiteral("account")},
        {QStringLiteral("available"), accountAvailable},
        {QStringLiteral("websiteAuthorizationAvailable"), settings.websiteAuthorizationAvailable},
    };
    if (!settings.bridgeVersion.isEmpty())
        account.insert(QStringLiteral("bridgeVersion"), settings.bridgeVersion);
    if (!accountAvailable)
        account.insert(QStringLiteral("reason"), QStringLiteral("account_server_unavailable"));
    const QJsonObject google{{QStringLiteral("method"), QStringLiteral("google")},
                             {QStringLiteral("available"), settings.googleAvailable}};
    return json({{QStringLiteral("methods"), QJsonArray{account, google}}});
}

// The checks run from the request's shape to the service's state and then to the password. A
// malformed request or an unavailable account server is thus answered before signIn, and adds no
// failure to the count that limits the username.
QHttpServerResponse AuthRoutes::password(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const std::optional<QString> username = stringMember(*body, QStringLiteral("username"));
    const std::optional<QString> password = stringMember(*body, QStringLiteral("password"));
    if (!username || !password)
        return invalidRequest(QStringLiteral("username and password must be non-empty strings"));
    if (body->value(QStringLiteral("clientType")).toString() != clientType)
        return error(QStringLiteral("INVALID_CLIENT_TYPE"), StatusCode::BadRequest,
                     QStringLiteral("clientType must be \"raruri\""));
    const AuthSettings &settings = m_auth.settings();
    if (!settings.accountAvailable || settings.bridgeVersion.isEmpty())
        return error(QStringLiteral("ACCOUNT_SERVER_UNAVAILABLE"), StatusCode::ServiceUnavailable);

    // signIn fills this in only when it returns an empty code, so it may be followed only after
    // the refusal test below.
    const AuthAccount *account = nullptr;
    const QString refused = m_auth.signIn(*username, *password, &account);
    if (!refused.isEmpty())
        return error(refused, signInStatus(refused));
    return json(tokenAnswer(m_auth.issue(*account)));
}

QHttpServerResponse AuthRoutes::refresh(const QHttpServerRequest &request) {
    // A server that is down answers before it looks at anything, so the
    // client keeps its refresh token.
    if (m_auth.settings().refreshUnavailable)
        return error(QStringLiteral("SERVICE_UNAVAILABLE"), StatusCode::ServiceUnavailable);
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const std::optional<QString> refreshToken = stringMember(*body, QStringLiteral("refreshToken"));
    if (!refreshToken)
        return invalidRequest(QStringLiteral("refreshToken must be a non-empty string"));
    // rotate spends the token whatever it answers, so the body is checked first: a malformed
    // request gets its 400 without costing the client a token. Every refusal by rotate gives the
    // same 401, whether the token was expired, revoked or never issued.
    const std::optional<TokenPair> tokens = m_auth.rotate(*refreshToken);
    if (!tokens)
        return error(QStringLiteral("REFRESH_TOKEN_INVALID"), StatusCode::Unauthorized);
    return json(tokenAnswer(*tokens));
}

QHttpServerResponse AuthRoutes::logout(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QJsonValue refreshToken = body->value(QStringLiteral("refreshToken"));
    // The member may be left out, and then reads as an empty string that revoke skips. An explicit
    // null is neither undefined nor a string, so it is refused.
    if (!refreshToken.isUndefined() && !refreshToken.isString())
        return invalidRequest(QStringLiteral("refreshToken must be a string"));
    // Unknown or already dead tokens are revoked all the same: the caller's
    // goal, a session nobody can use, holds either way.
    m_auth.revoke(BearerAuth::token(request), refreshToken.toString());
    return json({{QStringLiteral("revoked"), true}});
}

QHttpServerResponse AuthRoutes::deviceStart(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    if (body->value(QStringLiteral("clientType")).toString() != clientType)
        return error(QStringLiteral("INVALID_CLIENT_TYPE"), StatusCode::BadRequest,
                     QStringLiteral("clientType must be \"raruri\""));
    const QString method = body->value(QStringLiteral("authMethod")).toString();
    // A missing or non-string authMethod reads as empty and is refused here too, so past this
    // point the method is one of the two names.
    if (method != QLatin1String("account") && method != QLatin1String("google"))
        return error(QStringLiteral("INVALID_AUTH_METHOD"), StatusCode::BadRequest,
                     QStringLiteral("authMethod must be \"account\" or \"google\""));
    const AuthSettings &settings = m_auth.settings();
    // Each method has its own switch. The website switch is separate from accountAvailable, so the
    // browser way can be open while password sign-in is closed.
    if (method == QLatin1String("account") && !settings.websiteAuthorizationAvailable)
        return error(QStringLiteral("WEBSITE_AUTHORIZATION_UNAVAILABLE"), StatusCode::ServiceUnavailable);
    if (method == QLatin1String("google") && !settings.googleAvailable)
        return error(QStringLiteral("GOOGLE_SIGN_IN_UNAVAILABLE"), StatusCode::ServiceUnavailable);

    const AuthState::DeviceStart start = m_auth.startDevice(method);
    // Asked anew for each request, so the link follows the address that the function gives at that
    // moment.
    QUrl page = m_origin();
    page.setPath(QStringLiteral("/desktop-auth/"));
    // Copied before the query is added, so verificationUri stays without a code for the user to
    // type one in, while verificationUriComplete ends in, for example, ?code=BCDF-GHJK.
    QUrl complete = page;
    complete.setQuery(QUrlQuery{{QStringLiteral("code"), start.userCode}});
    return json({
        {QStringLiteral("deviceCode"), start.deviceCode},
        {QStringLiteral("userCode"), start.userCode},
        {QStringLiteral("verificationUri"), page.toString()},
        {QStringLiteral("verificationUriComplete"), complete.toString()},
        {QStringLiteral("expiresInSeconds"), AuthState::deviceExpiresInSeconds},
        {QStringLiteral("intervalSeconds"), AuthState::deviceIntervalSeconds},
    });
}

QHttpServerResponse AuthRoutes::deviceToken(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const std::optional<QString> deviceCode = stringMember(*body, QStringLiteral("deviceCode"));
    if (!deviceCode)
        return invalidRequest(QStringLiteral("deviceCode must be a non-empty string"));

    // The poll that finds an approval also uses up the grant, so the tokens are handed out once.
    // If that answer is lost, the next poll gets DEVICE_CODE_INVALID and the client has to start
    // again.
    const AuthState::DevicePoll poll = m_auth.pollDevice(*deviceCode);
    switch (poll.status) {
    case AuthState::DeviceStatus::Pending:
        // 202 tells the client to keep polling; the two error answers are 400 and differ only in
        // their code.
        return json({{QStringLiteral("status"), QStringLiteral("authorization_pending")}},
                    StatusCode::Accepted);
    case AuthState::DeviceStatus::Expired:
        return error(QStringLiteral("DEVICE_AUTH_EXPIRED"), StatusCode::BadRequest);
    case AuthState::DeviceStatus::Approved: {
        QJsonObject answer = tokenAnswer(poll.tokens);
        answer.insert(QStringLiteral("status"), QStringLiteral("approved"));
        return json(answer);
    }
    case AuthState::DeviceStatus::Unknown:
        break;
    }
    return error(QStringLiteral("DEVICE_CODE_INVALID"), StatusCode::BadRequest);
}

// Stands in for the user's consent on the website. It only marks the grant: the tokens go to
// whoever polls with the device code, and this answer carries just the user. Both caller checks
// come before the body is read.
QHttpServerResponse AuthRoutes::devApprove(const QHttpServerRequest &request) {
    // Approves without any password: only a process on this machine may.
    if (!request.remoteAddress().isLoopback())
        return error(QStringLiteral("DEV_APPROVAL_LOOPBACK_ONLY"), StatusCode::Forbidden);
    if (const QString refused = m_local.refusal(request); !refused.isEmpty())
        return m_local.refused(refused);
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const std::optional<QString> userCode = stringMember(*body, QStringLiteral("userCode"));
    if (!userCode)
        return invalidRequest(QStringLiteral("userCode must be a non-empty string"));
    // A missing profile reads as an empty string and is refused as unknown. The pointer leads into
    // AuthState's account list, which approveDevice leaves alone, so it still holds for the answer
    // at the end.
    const AuthAccount *account = m_auth.profileAccount(body->value(QStringLiteral("profile")).toString());
    if (!account)
        return error(QStringLiteral("DEV_PROFILE_UNKNOWN"), StatusCode::BadRequest,
                     QStringLiteral("profile must be \"client\", and the fixture needs an active customer"));
    const QString refused = m_auth.approveDevice(*userCode, *account);
    if (refused == QLatin1String("DEVICE_CODE_NOT_FOUND"))
        return error(refused, StatusCode::NotFound);
    // After the 404 above, an expired code gives 410 and one approved earlier gives 409.
    if (!refused.isEmpty())
        return error(refused, refused == QLatin1String("DEVICE_AUTH_EXPIRED") ? StatusCode::Gone
                                                                              : StatusCode::Conflict);
    return json({{QStringLiteral("approved"), true}, {QStringLiteral("user"), account->user()}});
}

} // namespace quolm::devserver
