/*
 * Turns a pending link state into a Google identity attached to an account, in two browser steps:
 * a GET that shows a form and a POST that approves it. Both steps resolve the query through
 * launchOf, which asks AccountSecurity for the account id and AuthState for the account itself.
 * The POST then checks the address, spends the state, checks the account again and links, in that
 * order. HtmlPage escapes only titles, so the account and request texts are escaped here before
 * they go into the content.
 */
#include "GoogleLinkPage.h"

#include "AccountSecurity.h"
#include "AuthState.h"
#include "HtmlPage.h"

#include <QHttpServer>
#include <QUrl>
#include <QUrlQuery>

namespace quolm::devserver {

namespace {

const QString pageTitle = QStringLiteral("Link Google to your Quolm Account");
const QString unknownState =
    QStringLiteral("This link request is not known, was already used or has expired. "
                   "Start linking Google again in Quolm Raruri.");

// Builds the target the form posts to. It carries the same intent and state as the GET, so
// launchOf resolves the POST in the same way.
QString launchAddress(const QString &state) {
    QUrl address(QString::fromLatin1(GoogleLinkPage::path));
    address.setQuery(
        QUrlQuery{{QStringLiteral("intent"), QStringLiteral("link")}, {QStringLiteral("state"), state}});
    return address.toString(QUrl::FullyEncoded);
}

// Why the account cannot take a Google link now; empty when it can.
QString accountProblem(const AuthAccount &account, RouteGroup::StatusCode *status) {
    // Availability is tested first, so an account that is both unavailable and already linked gets
    // 503 rather than 409. The status is written only together with a problem text; callers set
    // their own default.
    if (!account.website.googleBindingAvailable) {
        *status = RouteGroup::StatusCode::ServiceUnavailable;
        return QStringLiteral("Linking Google is not available for this account right now.");
    }
    if (account.website.googleLinked) {
        *status = RouteGroup::StatusCode::Conflict;
        return QStringLiteral("A Google account is already linked to this Quolm Account.");
    }
    return {};
}

} // namespace

GoogleLinkPage::GoogleLinkPage(AuthState &auth, AccountSecurity &security, LoopbackHostGuard local)
    : m_auth(auth)
    , m_security(security)
    , m_local(std::move(local)) {}

void GoogleLinkPage::registerRoutes(QHttpServer &server) {
    // The lambdas capture this, so the page object must outlive the routes it registers.
    server.route(QString::fromLatin1(path), QHttpServerRequest::Method::Get,
                 guarded(m_local.only([this](const QHttpServerRequest &request) { return show(request); })));
    server.route(
        QString::fromLatin1(path), QHttpServerRequest::Method::Post,
        guarded(m_local.only([this](const QHttpServerRequest &request) { return approve(request); })));
}

// The account stays null for another intent, a missing state or a state that gives no account id,
// so callers test only that pointer. The state may be filled in even then.
GoogleLinkPage::Launch GoogleLinkPage::launchOf(const QHttpServerRequest &request) const {
    const QUrlQuery query = request.query();
    Launch launch;
    if (query.queryItemValue(QStringLiteral("intent")) != QLatin1String("link"))
        return launch;
    launch.state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString accountId = launch.state.isEmpty() ? QString() : m_security.linkAccount(launch.state);
    if (!accountId.isEmpty())
        launch.account = m_auth.accountById(accountId);
    return launch;
}

QHttpServerResponse GoogleLinkPage::refused(const QString &text, StatusCode status) {
    return HtmlPage::response(
        pageTitle, QStringLiteral("<p role=\"alert\" class=\"problem\">%1</p>\n").arg(text.toHtmlEscaped()),
        status);
}

QString GoogleLinkPage::form(const QString &state, const AuthAccount &account, const QString &address,
                             const QString &problem) {
    // Every value goes through one arg call, which replaces all the places in a single pass. A
    // display name that contains "%2" is therefore shown as typed and not filled with the
    // username, as chained calls would do.
    QString content;
    if (!problem.isEmpty())
        content +=
            QStringLiteral("<p role=\"alert\" class=\"problem\">%1</p>\n").arg(problem.toHtmlEscaped());
    content +=
        QStringLiteral(
            "<p>Quolm Raruri asks to use a Google account as another way to sign in to the Quolm Account "
            "<strong class=\"account\">%1</strong> (<span class=\"account-email\">%2</span>).</p>\n"
            "<form method=\"post\" action=\"%3\">\n"
            "<p><label>Google address <input name=\"email\" type=\"email\" value=\"%4\" "
            "autocomplete=\"email\"></label></p>\n"
            "<p><button type=\"submit\">Approve</button></p>\n</form>\n")
            .arg(account.displayName.toHtmlEscaped(), account.username.toHtmlEscaped(),
                 launchAddress(state).toHtmlEscaped(), address.toHtmlEscaped());
    return content;
}

QHttpServerResponse GoogleLinkPage::show(const QHttpServerRequest &request) {
    const Launch launch = launchOf(request);
    if (!launch.account)
        return refused(unknownState, StatusCode::BadRequest);
    StatusCode status = StatusCode::Ok;
    if (const QString problem = accountProblem(*launch.account, &status); !problem.isEmpty())
        return refused(problem, status);
    // The username only prefills the field; the customer may type another address.
    return HtmlPage::response(pageTitle, form(launch.state, *launch.account, launch.account->username, {}),
                              StatusCode::Ok);
}

QHttpServerResponse GoogleLinkPage::approve(const QHttpServerRequest &request) {
    const Launch launch = launchOf(request);
    if (!launch.account)
        return refused(unknownState, StatusCode::BadRequest);

    // A browser posts the form URL-encoded, with spaces as '+'.
    QByteArray body = request.body();
    // This must come before the percent-decoding below. A typed plus arrives as %2B, so "a%2Bb+c"
    // becomes "a+b c"; replacing after decoding would also turn the real plus into a space.
    body.replace('+', ' ');
    const QString address = QUrlQuery(QString::fromUtf8(body))
                                .queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded)
                                .trimmed();
    // A typing slip keeps the state, so the form can be sent again.
    if (address.size() > maxAddressLength)
        return HtmlPage::response(
            pageTitle,
            form(launch.state, *launch.account, address, QStringLiteral("That Google address is too long.")),
            StatusCode::BadRequest);

    // Spent before the account is looked at: whatever the answer, the state
    // never links anything again.
    m_security.spendLink(launch.state);
    StatusCode status = StatusCode::Ok;
    // The account is checked again because it may have been linked or become unavailable since the
    // form was shown.
    if (const QString problem = accountProblem(*launch.account, &status); !problem.isEmpty())
        return refused(problem, status);
    launch.account->website.linkGoogle(address);
    return HtmlPage::response(
        QStringLiteral("Google linked"),
        QStringLiteral("<p>The Google account <strong class=\"label\">%1</strong> now signs in to the Quolm "
                       "Account <strong class=\"account\">%2</strong>. You can return to Quolm Raruri.</p>\n")
            .arg(address.toHtmlEscaped(), launch.account->displayName.toHtmlEscaped()),
        StatusCode::Ok);
}

} // namespace quolm::devserver
