/*
 * Drives the dev server's sign-in endpoints over HTTP and checks the status codes, error codes and
 * tokens that come back. Each test gets a freshly started server loaded with three accounts, and
 * time moves when the test advances a manual clock, so lifetimes and limits are checked without
 * waiting. Most tests sign in or start a device flow, change something through a control endpoint
 * or the clock, and then try the tokens again. Whether an access token is alive is asked of the
 * server's auth state directly, while refresh tokens and device codes are tried over HTTP.
 */
#include "AuthState.h"
#include "DemoData.h"
#include "DevServerHarness.h"
#include "PasswordHash.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Few iterations keep the many sign-ins of this test quick; the hashing is
// the same as with the demo fixture's count.
QJsonObject account(const char *id, const char *username, const char *password, const char *role,
                    const char *status) {
    // The display name is derived from the id, so "acct_ann" gets "ACCT_ANN". Only the hash of the
    // password goes into the entry; fixtureRefusesBadAccounts() shows that a plaintext one is
    // refused.
    return {{"id", id},     {"username", username}, {"displayName", QString::fromLatin1(id).toUpper()},
            {"role", role}, {"status", status},     {"passwordHash", PasswordHash::create(password, 1000)}};
}

// The top-level account has the same id as the account that signIn() uses by default. Tests that
// approve a device with the profile "client" expect exactly this id back, so change the two
// together.
QByteArray fixture(const QJsonArray &accounts) {
    return compact({
        {"account", QJsonObject{{"id", "acct_ann"}}},
        {"orders", QJsonArray{}},
        {"voice", QJsonObject{{"signerConfigured", true}, {"coordinatorConfigured", true}}},
        {"auth", QJsonObject{{"accounts", accounts}}},
    });
}

// The client type has to be one that password sign-in accepts. The "other client" row sends "web"
// instead and gets INVALID_CLIENT_TYPE, although its username and password are right.
QByteArray credentials(const QString &username, const QString &password) {
    return compact({{"username", username}, {"password", password}, {"clientType", "raruri"}});
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of a
// _data function. Rows therefore never see each other's sessions, failure counts or settings.
class TstDevAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void fixtureRefusesBadAccounts_data();
    void fixtureRefusesBadAccounts();

    void passwordSignInAnswersTokens();
    void passwordSignInRefused_data();
    void passwordSignInRefused();
    void failedSignInsAreRateLimitedPerAccount();

    void refreshRotatesAndSpendsTheOldToken();
    void refreshUnavailableKeepsTheToken();
    void callLogKeepsOutcomesButNoSecrets();
    void logoutRevokesTheSession_data();
    void logoutRevokesTheSession();

    void providersFollowSettings_data();
    void providersFollowSettings();

    void deviceFlowApprovedByDevApprove();
    void deviceFlowApprovedInTheBrowserForm();
    void deviceFlowExpires();
    void onlyThisMachineApproves_data();
    void onlyThisMachineApproves();

    void tokenControls_data();
    void tokenControls();
    void controlsRefuseBadBodies_data();
    void controlsRefuseBadBodies();

private:
    // Called without arguments this is a sign-in that should succeed, so tests also use it as a
    // probe for whether Ann can get in at the moment. Each success opens a new session beside the
    // earlier ones.
    HttpAnswer signIn(const QString &username = QStringLiteral("ann@quolm.test"),
                      const QString &password = QStringLiteral("ann-secret")) {
        return m_harness.send("POST", QStringLiteral("/api/v1/auth/password"),
                              credentials(username, password));
    }
    // A successful refresh spends the token it was given. A test that uses this to see whether a
    // token is alive must go on with the token in the answer, not with the old one.
    HttpAnswer refresh(const QString &token) {
        return m_harness.send("POST", QStringLiteral("/api/v1/auth/refresh"),
                              compact({{"refreshToken", token}}));
    }
    // Answers 202 while the flow waits for approval and 200 with tokens once it is approved. That
    // 200 uses up the device code, so a further poll gets 400.
    HttpAnswer poll(const QString &deviceCode) {
        return m_harness.send("POST", QStringLiteral("/api/v1/auth/device/token"),
                              compact({{"deviceCode", deviceCode}}));
    }
    // Opens a new flow. The body holds two codes with separate uses: userCode is what gets
    // approved, in the form or by dev-approve, and deviceCode is what poll() takes.
    QJsonObject startDevice() {
        return m_harness
            .send("POST", QStringLiteral("/api/v1/auth/device/start"),
                  compact({{"clientType", "raruri"}, {"authMethod", "account"}}))
            .json();
    }
    // Reduces the answer to whether the change was accepted, for use in QVERIFY. Tests that need
    // the error code of a refused change call send() themselves.
    bool control(const char *path, const QByteArray &body) {
        return m_harness.send("POST", QString::fromLatin1(path), body).status == 200;
    }

    DevServerHarness m_harness;
    // One clock serves the whole class and is not wound back between tests. Tests should count on
    // how far they advance it, not on its absolute reading.
    quolm::test::ManualClock m_clock;
};

void TstDevAuth::init() {
    QString error;
    // One account per outcome: Ann can sign in, Wes is active but has a role this client may not
    // use, and Dot has a customer's role but is disabled.
    QVERIFY2(m_harness.start(
                 fixture({account("acct_ann", "ann@quolm.test", "ann-secret", "customer", "active"),
                          account("acct_wes", "wes@quolm.test", "wes-secret", "worker", "active"),
                          account("acct_dot", "dot@quolm.test", "dot-secret", "customer", "disabled")}),
                 &error),
             qPrintable(error));
    // This has to happen for each new server and before the first sign-in, so that lifetimes and
    // failure windows are measured on the clock the tests advance.
    m_harness.data().auth().setClock(m_clock);
}

void TstDevAuth::cleanup() {
    m_harness.reset();
}

void TstDevAuth::fixtureRefusesBadAccounts_data() {
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("expectedInError");

    // Each row breaks one thing in an otherwise valid entry, so the error can come from that
    // alone. The second column is a piece of text the error must contain, which makes sure the
    // message points at the right field or names the expected hash form.
    QJsonObject plain = account("a", "a@quolm.test", "pw", "customer", "active");
    plain.remove("passwordHash");
    plain.insert("password", "pw");
    QTest::newRow("plaintext password") << plain << "passwordHash";
    QJsonObject badHash = account("a", "a@quolm.test", "pw", "customer", "active");
    badHash["passwordHash"] = "sha1$abc";
    QTest::newRow("unknown hash form") << badHash << "pbkdf2-sha256";
    QTest::newRow("unknown status") << account("a", "a@quolm.test", "pw", "customer", "asleep") << "status";
}

void TstDevAuth::fixtureRefusesBadAccounts() {
    QFETCH(QJsonObject, entry);
    QFETCH(QString, expectedInError);
    // The bad fixture is loaded over a server that init() already filled with good accounts.
    // load() is called directly because the test needs its error text.
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), fixture({entry})));
    QString error;
    QVERIFY(!m_harness.data().load(m_harness.fixturePath(), &error));
    QVERIFY2(error.contains(expectedInError), qPrintable(error));
    // The accounts of the earlier load are still there.
    QCOMPARE(signIn().status, 200);
}

void TstDevAuth::passwordSignInAnswersTokens() {
    // The fixture spells the name in lower case, so this also shows that the case of a username
    // does not matter. The case of a password does, as the "wrong password" row of
    // passwordSignInRefused_data() shows.
    const HttpAnswer answer = signIn(QStringLiteral("ANN@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(answer.status, 200);
    const QJsonObject body = answer.json();
    QVERIFY(!body["accessToken"].toString().isEmpty());
    QVERIFY(body["refreshToken"].toString().size() >= 20);
    QCOMPARE(body["accessExpiresInSeconds"].toInt(), 900);
    QCOMPARE(body["user"]["id"].toString(), QStringLiteral("acct_ann"));
    // The lookup returns a null pointer when the token is not valid, so the pointer is checked
    // before its id is read.
    const AuthAccount *holder = m_harness.data().auth().accountForAccessToken(body["accessToken"].toString());
    QVERIFY(holder);
    QCOMPARE(holder->id, QStringLiteral("acct_ann"));

    QVERIFY(control("/dev/auth", R"({"accessExpiresInSeconds": 120})"));
    QCOMPARE(signIn().json()["accessExpiresInSeconds"].toInt(), 120);
    // Each token keeps the lifetime it was issued with.
    m_clock.advance(899'000);
    QVERIFY(m_harness.data().auth().accountForAccessToken(body["accessToken"].toString()));
    // The first token was issued for 900 seconds, before the setting went down to 120. At 899
    // seconds it still works, which it would not if the new setting reached back to it. One more
    // second makes exactly 900, and it is already dead: the end of the lifetime is exclusive.
    m_clock.advance(1'000);
    QVERIFY(!m_harness.data().auth().accountForAccessToken(body["accessToken"].toString()));
}

void TstDevAuth::passwordSignInRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Differs from the right password only in the case of its last letter.
    QTest::newRow("wrong password") << credentials("ann@quolm.test", "ann-secreT") << 401
                                    << "INVALID_CREDENTIALS";
    // The code is the same as for a wrong password, so the answer does not tell whether the
    // username exists.
    QTest::newRow("unknown account") << credentials("nobody@quolm.test", "ann-secret") << 401
                                     << "INVALID_CREDENTIALS";
    QTest::newRow("disabled account")
        << credentials("dot@quolm.test", "dot-secret") << 403 << "ACCOUNT_DISABLED";
    // The password is checked before the account's status. Without the right password a disabled
    // account looks like any other failed sign-in, and ACCOUNT_DISABLED is told only to someone
    // who knows the password.
    QTest::newRow("disabled account, wrong password")
        << credentials("dot@quolm.test", "guess") << 401 << "INVALID_CREDENTIALS";
    QTest::newRow("worker account") << credentials("wes@quolm.test", "wes-secret") << 403
                                    << "CLIENT_ROLE_NOT_ALLOWED";
    QTest::newRow("no password") << QByteArray(R"({"username":"ann@quolm.test","clientType":"raruri"})")
                                 << 400 << "INVALID_REQUEST";
    QTest::newRow("other client")
        << QByteArray(R"({"username":"ann@quolm.test","password":"ann-secret","clientType":"web"})") << 400
        << "INVALID_CLIENT_TYPE";
    QTest::newRow("not JSON") << QByteArray("username=ann") << 400 << "INVALID_REQUEST";
}

void TstDevAuth::passwordSignInRefused() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    // The body is sent as it stands instead of through signIn(), because some rows lack a field or
    // are not JSON at all.
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/api/v1/auth/password"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QVERIFY(!answer.json().contains("accessToken"));
}

void TstDevAuth::failedSignInsAreRateLimitedPerAccount() {
    // Each of the first maxFailures wrong attempts still gets the ordinary 401. The limit shows
    // from the next attempt on.
    for (int i = 0; i < AuthState::maxFailures; ++i)
        QCOMPARE(signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("guess")).status, 401);
    // Even the right password is refused while limited.
    HttpAnswer limited = signIn();
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.json()["error"].toString(), QStringLiteral("LOGIN_RATE_LIMITED"));
    // Dot gets the answer for a disabled account and not 429, so Ann's failures count against Ann
    // alone.
    QCOMPARE(signIn(QStringLiteral("dot@quolm.test"), QStringLiteral("dot-secret")).status, 403);

    // Advancing by exactly the window is enough to free the account again.
    m_clock.advance(AuthState::failureWindowMs);
    QCOMPARE(signIn().status, 200);

    for (int i = 0; i < AuthState::maxFailures; ++i)
        signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("guess"));
    // The limit is reached a second time so that it can be lifted by the control. The clock does
    // not move from here on, so the success at the end can't come from the window running out.
    QCOMPARE(signIn().status, 429);
    QVERIFY(control("/dev/auth", R"({"clearRateLimits": true})"));
    QCOMPARE(signIn().status, 200);
}

void TstDevAuth::refreshRotatesAndSpendsTheOldToken() {
    const QString first = signIn().json()["refreshToken"].toString();
    const HttpAnswer rotated = refresh(first);
    QCOMPARE(rotated.status, 200);
    const QString second = rotated.json()["refreshToken"].toString();
    QVERIFY(!second.isEmpty());
    QVERIFY(second != first);
    QCOMPARE(rotated.json()["user"].toObject()["id"].toString(), QStringLiteral("acct_ann"));
    QVERIFY(m_harness.data().auth().accountForAccessToken(rotated.json()["accessToken"].toString()));

    // Using a spent token again is refused, but it does not end the session: the successor still
    // works right after this. The successor is then spent in its turn by its own first use.
    const HttpAnswer reused = refresh(first);
    QCOMPARE(reused.status, 401);
    QCOMPARE(reused.json()["error"].toString(), QStringLiteral("REFRESH_TOKEN_INVALID"));
    QCOMPARE(refresh(second).status, 200);
    QCOMPARE(refresh(second).status, 401);
}

void TstDevAuth::refreshUnavailableKeepsTheToken() {
    const QString token = signIn().json()["refreshToken"].toString();
    QVERIFY(control("/dev/auth", R"({"refreshUnavailable": true})"));
    // The 503 must come before the token is spent. If the refused call had used it up, the last
    // refresh would get 401 instead of 200.
    QCOMPARE(refresh(token).status, 503);
    QVERIFY(control("/dev/auth", R"({"refreshUnavailable": false})"));
    QCOMPARE(refresh(token).status, 200);
}

void TstDevAuth::callLogKeepsOutcomesButNoSecrets() {
    const QString token = signIn().json()["refreshToken"].toString();
    QCOMPARE(signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("wrong")).status, 401);
    const QString rotated = refresh(token).json()["refreshToken"].toString();
    QCOMPARE(refresh(token).status, 401);
    QCOMPARE(
        m_harness.send("POST", QStringLiteral("/api/v1/auth/logout"), compact({{"refreshToken", rotated}}))
            .status,
        200);
    // A reset reloads the accounts but keeps the record of what was asked.
    QVERIFY(control("/dev/reset", "{}"));

    // Neither the reset above nor this request shows up in the expected list, which holds the
    // /api/v1/auth calls and leaves out the /dev controls.
    const HttpAnswer answer = m_harness.send("GET", QStringLiteral("/dev/auth/calls"));
    QCOMPARE(answer.status, 200);
    // The whole array is compared, so the order of the calls counts and an extra entry or field
    // fails the test. Successful entries carry no error, and only the logout entry says whether
    // something was revoked.
    const QJsonArray expected{
        QJsonObject{{"path", "/api/v1/auth/password"}, {"status", 200}},
        QJsonObject{{"path", "/api/v1/auth/password"}, {"status", 401}, {"error", "INVALID_CREDENTIALS"}},
        QJsonObject{{"path", "/api/v1/auth/refresh"}, {"status", 200}},
        QJsonObject{{"path", "/api/v1/auth/refresh"}, {"status", 401}, {"error", "REFRESH_TOKEN_INVALID"}},
        QJsonObject{{"path", "/api/v1/auth/logout"}, {"status", 200}, {"revoked", true}},
    };
    QCOMPARE(answer.json()["calls"].toArray(), expected);
    // The first refresh token and the wrong password both went through logged calls, so either
    // would turn up here if request bodies were recorded.
    QVERIFY(!answer.body.contains(token.toUtf8()));
    QVERIFY(!answer.body.contains("wrong"));
}

void TstDevAuth::logoutRevokesTheSession_data() {
    QTest::addColumn<bool>("sendBearer");
    QTest::addColumn<bool>("sendRefresh");
    // Either token alone must be enough to find the session and end both of its tokens. The checks
    // after the logout are therefore the same for the three rows.
    QTest::newRow("both tokens") << true << true;
    QTest::newRow("access token only") << true << false;
    QTest::newRow("refresh token only") << false << true;
}

void TstDevAuth::logoutRevokesTheSession() {
    QFETCH(bool, sendBearer);
    QFETCH(bool, sendRefresh);
    const QJsonObject tokens = signIn().json();
    // A second session of the same account, there to show that logout ends one session and not all
    // sessions of the account.
    const QJsonObject other = signIn().json();

    // Without the refresh token this stays an empty object, so in the "access token only" row the
    // header alone names the session.
    QJsonObject body;
    if (sendRefresh)
        body["refreshToken"] = tokens["refreshToken"];
    QUrl url = m_harness.baseUrl().resolved(QUrl("/api/v1/auth/logout"));
    // The harness has no header option, so the bearer goes through a raw
    // QNetworkAccessManager of the test's own.
    QNetworkAccessManager network;
    // Keeps a proxy configured on the machine from getting between the test and the local server.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest post(url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (sendBearer)
        post.setRawHeader("Authorization", "Bearer " + tokens["accessToken"].toString().toLatin1());
    // The manager is the reply's parent, so the reply is declared after it and is destroyed first.
    std::unique_ptr<QNetworkReply> reply(network.post(post, compact(body)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that had finished before the spy was connected would never signal it, and wait()
    // would run into its timeout. Hence the look at isFinished() first.
    QVERIFY(reply->isFinished() || finished.wait(DevServerHarness::waitMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object()["revoked"], QJsonValue(true));

    QVERIFY(!m_harness.data().auth().accountForAccessToken(tokens["accessToken"].toString()));
    QCOMPARE(refresh(tokens["refreshToken"].toString()).status, 401);
    // Another session of the same account lives on.
    QVERIFY(m_harness.data().auth().accountForAccessToken(other["accessToken"].toString()));
    QCOMPARE(refresh(other["refreshToken"].toString()).status, 200);
}

void TstDevAuth::providersFollowSettings_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QJsonObject>("expectedAccount");
    QTest::addColumn<bool>("googleAvailable");

    QTest::newRow("defaults") << QByteArray("{}")
                              << QJsonObject{{"method", "account"},
                                             {"available", true},
                                             {"bridgeVersion", "2"},
                                             {"websiteAuthorizationAvailable", true}}
                              << true;
    QTest::newRow("account server down")
        << QByteArray(R"({"accountAvailable": false, "googleAvailable": false})")
        << QJsonObject{{"method", "account"},
                       {"available", false},
                       {"bridgeVersion", "2"},
                       {"reason", "account_server_unavailable"},
                       {"websiteAuthorizationAvailable", true}}
        << false;
    // A null bridgeVersion drops the field from the answer instead of sending null. The account
    // method is then unavailable with the same reason as when its server is down, although
    // accountAvailable was not touched, and Google is not affected.
    QTest::newRow("no bridge, no website authorization")
        << QByteArray(R"({"bridgeVersion": null, "websiteAuthorizationAvailable": false})")
        << QJsonObject{{"method", "account"},
                       {"available", false},
                       {"reason", "account_server_unavailable"},
                       {"websiteAuthorizationAvailable", false}}
        << true;
}

void TstDevAuth::providersFollowSettings() {
    QFETCH(QByteArray, settings);
    QFETCH(QJsonObject, expectedAccount);
    QFETCH(bool, googleAvailable);
    QVERIFY(control("/dev/auth", settings));
    const HttpAnswer answer =
        m_harness.send("GET", QStringLiteral("/api/v1/auth/providers?clientType=gaming"));
    QCOMPARE(answer.status, 200);
    const QJsonArray methods = answer.json()["methods"].toArray();
    QCOMPARE(methods.size(), 2);
    // The account method comes first and Google second. Whole objects are compared, so a reason on
    // an available method or a leftover bridgeVersion fails the test too.
    QCOMPARE(methods.at(0).toObject(), expectedAccount);
    QCOMPARE(methods.at(1).toObject(), (QJsonObject{{"method", "google"}, {"available", googleAvailable}}));
    // Password sign-in follows what the methods say.
    QCOMPARE(signIn().status, expectedAccount["available"].toBool() ? 200 : 503);
}

void TstDevAuth::deviceFlowApprovedByDevApprove() {
    const QJsonObject flow = startDevice();
    const QString userCode = flow["userCode"].toString();
    // Two groups of four capital letters with a dash between them, such as BCDF-GHJK. The letter A
    // is not allowed.
    QVERIFY2(QRegularExpression("^[B-Z]{4}-[B-Z]{4}$").match(userCode).hasMatch(), qPrintable(userCode));
    QCOMPARE(flow["expiresInSeconds"].toInt(), AuthState::deviceExpiresInSeconds);
    QCOMPARE(flow["intervalSeconds"].toInt(), AuthState::deviceIntervalSeconds);
    const QUrl page(flow["verificationUriComplete"].toString());
    // The link is the approval page plus the user code as its query. The two parts are checked
    // apart, the address first with the query cut off.
    QCOMPARE(page.adjusted(QUrl::RemoveQuery), m_harness.baseUrl().resolved(QUrl("/desktop-auth/")));
    QCOMPARE(QUrlQuery(page).queryItemValue("code"), userCode);

    const HttpAnswer pending = poll(flow["deviceCode"].toString());
    QCOMPARE(pending.status, 202);
    QCOMPARE(pending.json()["status"].toString(), QStringLiteral("authorization_pending"));

    // This route approves without a password. The profile "client" stands for the fixture's
    // customer, so the poll below must hand out Ann's tokens.
    QCOMPARE(m_harness
                 .send("POST", QStringLiteral("/api/v1/auth/device/dev-approve"),
                       compact({{"userCode", userCode}, {"profile", "client"}}))
                 .status,
             200);
    const HttpAnswer approved = poll(flow["deviceCode"].toString());
    QCOMPARE(approved.status, 200);
    QCOMPARE(approved.json()["status"].toString(), QStringLiteral("approved"));
    QCOMPARE(approved.json()["user"].toObject()["id"].toString(), QStringLiteral("acct_ann"));
    // Shows that the tokens belong to a working session and are not just strings in the answer.
    QCOMPARE(refresh(approved.json()["refreshToken"].toString()).status, 200);

    // The device code is spent with its tokens.
    const HttpAnswer again = poll(flow["deviceCode"].toString());
    QCOMPARE(again.status, 400);
    QCOMPARE(again.json()["error"].toString(), QStringLiteral("DEVICE_CODE_INVALID"));
}

void TstDevAuth::deviceFlowApprovedInTheBrowserForm() {
    const QJsonObject flow = startDevice();
    const QString userCode = flow["userCode"].toString();
    const HttpAnswer page = m_harness.send("GET", QUrl(flow["verificationUriComplete"].toString()));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    QVERIFY(page.body.contains("<h1>Approve desktop sign-in</h1>"));
    QVERIFY(page.body.contains("<strong>" + userCode.toUtf8() + "</strong>"));
    QVERIFY(page.body.contains("<form method=\"post\" action=\"/desktop-auth/\">"));

    // Sends the code as a person might type it: BCDF-GHJK goes out as bcdfghjk. The form has to
    // accept it without the dash and in lower case.
    const auto submit = [&](const QString &code, const QString &password) {
        QUrlQuery form{
            {"code", code.toLower().remove('-')}, {"email", "ann@quolm.test"}, {"password", password}};
        return m_harness.send("POST", QStringLiteral("/desktop-auth/"),
                              form.toString(QUrl::FullyEncoded).toUtf8());
    };
    // The password contains markup, and the page must not repeat any part of it, not even escaped.
    const HttpAnswer wrong = submit(userCode, QStringLiteral("<b>guess</b>"));
    QCOMPARE(wrong.status, 401);
    QVERIFY(wrong.body.contains("Account or password is incorrect."));
    QVERIFY(!wrong.body.contains("guess"));
    // A failed attempt in the form does not use up the flow. It is still pending, so the right
    // password can approve it next.
    QCOMPARE(poll(flow["deviceCode"].toString()).status, 202);

    const HttpAnswer right = submit(userCode, QStringLiteral("ann-secret"));
    QCOMPARE(right.status, 200);
    QVERIFY(right.body.contains("<h1>Desktop sign-in approved</h1>"));
    const HttpAnswer approved = poll(flow["deviceCode"].toString());
    QCOMPARE(approved.status, 200);
    QCOMPARE(approved.json()["user"].toObject()["id"].toString(), QStringLiteral("acct_ann"));

    // A page for a spent code says so and shows no code.
    const HttpAnswer spent = m_harness.send("GET", QUrl(flow["verificationUriComplete"].toString()));
    QVERIFY(!spent.body.contains("<strong>"));
    QVERIFY(spent.body.contains("not known"));
    const HttpAnswer bare = m_harness.send("GET", QStringLiteral("/desktop-auth?code=AB"));
    // The address without the trailing slash redirects to the one with it and must keep the query,
    // or the code would be lost on the way.
    QCOMPARE(bare.status, 301);
    QCOMPARE(bare.header("Location"), QByteArray("/desktop-auth/?code=AB"));
}

void TstDevAuth::deviceFlowExpires() {
    const QJsonObject flow = startDevice();
    // The constant is in seconds and the clock counts milliseconds. The cast makes the
    // multiplication 64 bits wide. Advancing by exactly the lifetime already counts as expired.
    m_clock.advance(qint64(AuthState::deviceExpiresInSeconds) * 1000);
    const HttpAnswer expired = poll(flow["deviceCode"].toString());
    QCOMPARE(expired.status, 400);
    QCOMPARE(expired.json()["error"].toString(), QStringLiteral("DEVICE_AUTH_EXPIRED"));
    // An expired flow is still recognised, since the error says expired and not unknown. Polling
    // reports that with 400 and approving with 410.
    const HttpAnswer late = m_harness.send("POST", QStringLiteral("/api/v1/auth/device/dev-approve"),
                                           compact({{"userCode", flow["userCode"]}, {"profile", "client"}}));
    QCOMPARE(late.status, 410);
    QCOMPARE(late.json()["error"].toString(), QStringLiteral("DEVICE_AUTH_EXPIRED"));
}

// A page of another site open in the same browser, or a name rebound to the
// loopback address, reaches the port but cannot approve a code; the same
// request from the approval page itself can.
void TstDevAuth::onlyThisMachineApproves_data() {
    QTest::addColumn<bool>("browserForm"); // else the password-less approval
    QTest::newRow("approval form") << true;
    QTest::newRow("approval without password") << false;
}

void TstDevAuth::onlyThisMachineApproves() {
    QFETCH(bool, browserForm);
    const QJsonObject flow = startDevice();
    const QString userCode = flow["userCode"].toString();
    const QString deviceCode = flow["deviceCode"].toString();
    // The caller writes the Host and Origin lines itself, which is why this goes through
    // sendRaw(). The text {port} in them stands for the server's port. Both routes try to approve
    // the same code with otherwise valid data, so a refusal can only come from the headers.
    const auto approve = [&](const QByteArray &head) {
        if (browserForm) {
            const QUrlQuery form{{"code", userCode}, {"email", "ann@quolm.test"}, {"password", "ann-secret"}};
            return m_harness.sendRaw("POST", "/desktop-auth/", head,
                                     form.toString(QUrl::FullyEncoded).toUtf8(),
                                     "application/x-www-form-urlencoded");
        }
        return m_harness.sendRaw("POST", "/api/v1/auth/device/dev-approve", head,
                                 compact({{"userCode", userCode}, {"profile", "client"}}));
    };

    // The connection does reach the server, but the Host line carries a foreign name, and that is
    // enough for a refusal.
    const HttpAnswer rebound = approve("Host: quolm.test:{port}\r\n");
    QCOMPARE(rebound.status, 403);
    QCOMPARE(rebound.json()["error"].toString(), QStringLiteral("HOST_NOT_ALLOWED"));
    // Here the Host is a good one, so the request gets past that check and is refused for its
    // Origin.
    const HttpAnswer crossSite = approve("Host: 127.0.0.1:{port}\r\nOrigin: https://quolm.test\r\n");
    QCOMPARE(crossSite.status, 403);
    QCOMPARE(crossSite.json()["error"].toString(), QStringLiteral("ORIGIN_NOT_ALLOWED"));
    // Neither refused request may have approved the flow, so it still has to be pending.
    QCOMPARE(poll(deviceCode).status, 202);

    // The same request with a matching Host and Origin goes through. This proves that the refusals
    // above were not caused by the code or the body. The name localhost is accepted as well as
    // 127.0.0.1.
    const HttpAnswer own = approve("Host: localhost:{port}\r\nOrigin: http://localhost:{port}\r\n");
    QCOMPARE(own.status, 200);
    const HttpAnswer approved = poll(deviceCode);
    QCOMPARE(approved.status, 200);
    QCOMPARE(approved.json()["user"].toObject()["id"].toString(), QStringLiteral("acct_ann"));
}

void TstDevAuth::tokenControls_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accessAlive");
    QTest::addColumn<bool>("refreshAlive");
    // Expected status of a poll after the control: 202 means the flow is untouched and still
    // pending, 400 that its code no longer works.
    QTest::addColumn<int>("devicePoll");

    // Ending the access token leaves the refresh token of the same session usable. The kinds are
    // independent of each other, and only "all" reaches the three of them.
    QTest::newRow("expire access") << QByteArray(R"({"action":"expire","kind":"access"})") << false << true
                                   << 202;
    QTest::newRow("revoke refresh") << QByteArray(R"({"action":"revoke","kind":"refresh"})") << true << false
                                    << 202;
    QTest::newRow("expire device") << QByteArray(R"({"action":"expire","kind":"device"})") << true << true
                                   << 400;
    QTest::newRow("revoke all") << QByteArray(R"({"action":"revoke","kind":"all"})") << false << false << 400;
}

void TstDevAuth::tokenControls() {
    QFETCH(QByteArray, body);
    QFETCH(bool, accessAlive);
    QFETCH(bool, refreshAlive);
    QFETCH(int, devicePoll);
    const QJsonObject tokens = signIn().json();
    const QJsonObject flow = startDevice();
    // Both the session and the device flow must exist by now, as the control acts on what has been
    // issued so far.
    QVERIFY(control("/dev/auth/tokens", body));
    QCOMPARE(m_harness.data().auth().accountForAccessToken(tokens["accessToken"].toString()) != nullptr,
             accessAlive);
    QCOMPARE(refresh(tokens["refreshToken"].toString()).status, refreshAlive ? 200 : 401);
    QCOMPARE(poll(flow["deviceCode"].toString()).status, devicePoll);
}

void TstDevAuth::controlsRefuseBadBodies_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("lifetime zero") << "/dev/auth" << QByteArray(R"({"accessExpiresInSeconds": 0})");
    // A lifetime has to be a whole number of seconds; 1.5 is refused and not rounded.
    QTest::newRow("lifetime fraction") << "/dev/auth" << QByteArray(R"({"accessExpiresInSeconds": 1.5})");
    QTest::newRow("flag not bool") << "/dev/auth" << QByteArray(R"({"accountAvailable": "no"})");
    // The misspelt name is the point of this row. A field the server does not know must be
    // refused, so that a typing error in a test does not pass as a change that had no effect.
    QTest::newRow("unknown field") << "/dev/auth" << QByteArray(R"({"accountAvailble": false})");
    QTest::newRow("bad action") << "/dev/auth/tokens" << QByteArray(R"({"action":"burn","kind":"all"})");
    QTest::newRow("bad kind") << "/dev/auth/tokens" << QByteArray(R"({"action":"expire","kind":"id"})");
}

void TstDevAuth::controlsRefuseBadBodies() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // A valid change next to the bad one must not go through either.
    if (path == QLatin1String("/dev/auth"))
        body.insert(1, R"("refreshUnavailable": true,)");
    // Signed in before the bad request, so that the token can show afterwards whether anything was
    // changed.
    const QString token = signIn().json()["refreshToken"].toString();
    const HttpAnswer answer = m_harness.send("POST", path, body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    // The "lifetime zero" body goes out as {"refreshUnavailable": true,"accessExpiresInSeconds":
    // 0}. Had its first half been applied, this would be 503. For the token rows, 200 shows that
    // the refused action did not end the token.
    QCOMPARE(refresh(token).status, 200);
}

// The network code needs an event loop but no display, so the main function without a GUI is
// enough. The moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDevAuth)
#include "tst_devauth.moc"
