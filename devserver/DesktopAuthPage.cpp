/*
 * Serves the browser side of approving a desktop sign-in. A GET checks the code in the query and
 * shows the form; its POST signs the person in and then approves the code for that account.
 * Problems travel as error codes, with empty text meaning success, and are turned into a sentence
 * and an HTTP status only when the page is built. The pending codes and accounts live in the
 * shared AuthState; the page itself keeps nothing between requests.
 */
#include "DesktopAuthPage.h"

#include "AuthState.h"
#include "HtmlPage.h"

#include <QHttpServer>
#include <QUrlQuery>

namespace quolm::devserver {

namespace {

const QString pageTitle = QStringLiteral("Approve desktop sign-in");

QString problemText(const QString &code) {
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return QStringLiteral("Account or password is incorrect.");
    if (code == QLatin1String("ACCOUNT_DISABLED"))
        return QStringLiteral("This account has been deactivated.");
    if (code == QLatin1String("CLIENT_ROLE_NOT_ALLOWED"))
        return QStringLiteral("This account cannot use the desktop client.");
    if (code == QLatin1String("LOGIN_RATE_LIMITED"))
        return QStringLiteral("Too many attempts. Please try again later.");
    if (code == QLatin1String("DEVICE_AUTH_EXPIRED"))
        return QStringLiteral("This code has expired. Start signing in again in the desktop client.");
    if (code == QLatin1String("DEVICE_AUTH_ALREADY_APPROVED"))
        return QStringLiteral("This code has already been approved.");
    // Also the answer for DEVICE_CODE_NOT_FOUND, which show passes in and which has no branch of
    // its own, and for any other code without a sentence here.
    return QStringLiteral("This code is not known. Check it against the desktop client.");
}

RouteGroup::StatusCode problemStatus(const QString &code) {
    if (code == QLatin1String("INVALID_CREDENTIALS"))
        return RouteGroup::StatusCode::Unauthorized;
    if (code == QLatin1String("LOGIN_RATE_LIMITED"))
        return RouteGroup::StatusCode::TooManyRequests;
    if (code == QLatin1String("ACCOUNT_DISABLED") || code == QLatin1String("CLIENT_ROLE_NOT_ALLOWED"))
        return RouteGroup::StatusCode::Forbidden;
    return RouteGroup::StatusCode::BadRequest;
}

} // namespace

DesktopAuthPage::DesktopAuthPage(AuthState &auth, LoopbackHostGuard local)
    : m_auth(auth)
    , m_local(std::move(local)) {}

void DesktopAuthPage::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/desktop-auth/"), QHttpServerRequest::Method::Get,
                 guarded(m_local.only([this](const QHttpServerRequest &request) { return show(request); })));
    server.route(
        QStringLiteral("/desktop-auth/"), QHttpServerRequest::Method::Post,
        guarded(m_local.only([this](const QHttpServerRequest &request) { return approve(request); })));
    // WordPress serves its pages with the trailing slash and sends the bare
    // path there, keeping the code.
    server.route(QStringLiteral("/desktop-auth"), QHttpServerRequest::Method::Get,
                 guarded(m_local.only([](const QHttpServerRequest &request) {
                     // A relative target, so the browser stays on the host it used:
                     // /desktop-auth?code=X leads to /desktop-auth/?code=X.
                     QUrl target(QStringLiteral("/desktop-auth/"));
                     target.setQuery(request.query());
                     QHttpServerResponse response(StatusCode::MovedPermanently);
                     response.addHeader(QByteArrayLiteral("Location"), target.toEncoded());
                     return response;
                 })));
}

QHttpServerResponse DesktopAuthPage::html(const QString &title, const QString &content, StatusCode status) {
    return HtmlPage::response(title, content, status);
}

QString DesktopAuthPage::form(const QString &userCode, const QString &email, const QString &problem) {
    QString content;
    if (!problem.isEmpty())
        content +=
            QStringLiteral("<p role=\"alert\" class=\"problem\">%1</p>\n").arg(problem.toHtmlEscaped());
    if (!userCode.isEmpty())
        content += QStringLiteral("<p>Check that the desktop client shows this code:</p>\n"
                                  "<p class=\"user-code\"><strong>%1</strong></p>\n")
                       .arg(userCode.toHtmlEscaped());
    // Both values land inside quoted attributes, so quotes must be escaped along with angle
    // brackets, which toHtmlEscaped does. The two-argument arg fills both places in one pass;
    // chained calls would let a %2 typed as the code be replaced by the email.
    content +=
        QStringLiteral(
            "<form method=\"post\" action=\"/desktop-auth/\">\n"
            "<p><label>Code <input name=\"code\" value=\"%1\" required autocomplete=\"off\"></label></p>\n"
            "<p><label>Email <input name=\"email\" type=\"email\" value=\"%2\" required "
            "autocomplete=\"username\"></label></p>\n"
            "<p><label>Password <input name=\"password\" type=\"password\" required "
            "autocomplete=\"current-password\"></label></p>\n"
            "<p><button type=\"submit\">Approve sign-in</button></p>\n</form>\n")
            .arg(userCode.toHtmlEscaped(), email.toHtmlEscaped());
    return content;
}

QHttpServerResponse DesktopAuthPage::show(const QHttpServerRequest &request) {
    const QString code = request.query().queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    if (code.isEmpty())
        return html(pageTitle, form({}, {}, {}), StatusCode::Ok);
    const QString userCode = AuthState::normaliseUserCode(code);
    // A code that is not pending is not put back into the form, and the page still answers 200,
    // unlike a refused POST.
    if (!m_auth.devicePending(userCode))
        return html(pageTitle, form({}, {}, problemText(QStringLiteral("DEVICE_CODE_NOT_FOUND"))),
                    StatusCode::Ok);
    return html(pageTitle, form(userCode, {}, {}), StatusCode::Ok);
}

QHttpServerResponse DesktopAuthPage::approve(const QHttpServerRequest &request) {
    // A browser posts the form URL-encoded, with spaces as '+'.
    QByteArray body = request.body();
    // This has to happen before percent-decoding. A space arrives as '+', while a real plus
    // arrives as %2B and is decoded only later, so the password a+b, sent as a%2Bb, keeps its
    // plus.
    body.replace('+', ' ');
    const QUrlQuery fields(QString::fromUtf8(body));
    const auto field = [&fields](const char *name) {
        return fields.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    const QString userCode = AuthState::normaliseUserCode(field("code").trimmed());
    const QString email = field("email").trimmed();

    const AuthAccount *account = nullptr;
    // The password is taken as typed, without the trimming given to the code and email, since
    // spaces can be part of it.
    QString refused = m_auth.signIn(email, field("password"), &account);
    // account starts as null and is relied on only after a successful sign-in, so it may be
    // dereferenced only behind this test. It also means that wrong credentials are reported before
    // anything is said about the code.
    if (refused.isEmpty())
        refused = m_auth.approveDevice(userCode, *account);
    // The code and email are filled in again for another try; the password is not, so it has to be
    // retyped.
    if (!refused.isEmpty())
        return html(pageTitle, form(userCode, email, problemText(refused)), problemStatus(refused));
    return html(QStringLiteral("Desktop sign-in approved"),
                QStringLiteral("<p>You can return to Quolm Raruri: it signs in as %1 in a moment.</p>\n")
                    .arg(account->displayName.toHtmlEscaped()),
                StatusCode::Ok);
}

} // namespace quolm::devserver
