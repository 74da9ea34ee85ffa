// Google as a second sign-in method of the stand-in website account: the
// link begun by the client and approved on the consent page that stands in
// for Google's, and the unlink that asks for the account password.

#include "AccountSecurity.h"
#include "AccountWorld.h"
#include "AuthState.h"
#include "DemoData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace quolm::devserver;
using namespace quolm::test::accountworld;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

// Plays both sides of a Google link: the client, which asks for an address with a one-time state
// in it, and the browser, which opens that address with GET and approves with POST. Ann starts
// with Google linked and Bob without, so linking is tested on Bob and unlinking mostly on Ann. The
// /dev/account control changes an account's state, and m_clock is moved by hand to reach the exact
// ends of the time limits. After most calls the identities in the website profile are read back,
// since they show whether a link was really made or removed.
class TstDevGoogleLink : public QObject, public quolm::test::AccountWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void googleLinkedThroughTheConsentPage();
    void beginRefused_data();
    void beginRefused();
    void consentPageRefuses_data();
    void consentPageRefuses();
    void consentPageAddress_data();
    void consentPageAddress();
    void consentPageEscapesAndOnlyAnswersThisMachine();

    void unbindRefusesWithoutTheRightPassword_data();
    void unbindRefusesWithoutTheRightPassword();
    void unbindIsRateLimited();
    void unbindRefusedByTheAccountsState_data();
    void unbindRefusedByTheAccountsState();
};

// --- Linking Google -------------------------------------------------------

void TstDevGoogleLink::googleLinkedThroughTheConsentPage() {
    const HttpAnswer begun = call("POST", beginPath, m_bob);
    QCOMPARE(begun.status, 200);
    const QString address = begun.json()["authorizationUrl"].toString();
    // The client's Host opens nothing else.
    QVERIFY2(address.startsWith(m_harness.baseUrl().toString() + launchPath + "?"), qPrintable(address));
    const QUrlQuery query(QUrl(address).query());
    QCOMPARE(query.queryItemValue("intent"), QStringLiteral("link"));
    const QString state = query.queryItemValue("state");
    // Only a lower limit is set for the length, so the form of the state can change without
    // touching this test.
    QVERIFY(state.size() >= 32);
    // Beginning again gives a new address and leaves the first one working. This second state is
    // kept for the check after the account has been linked.
    const QString second = begin(m_bob);
    QVERIFY(!second.isEmpty() && second != address);

    const HttpAnswer page = m_harness.send("GET", QUrl(address));
    QCOMPARE(page.status, 200);
    QVERIFY(page.contentType.startsWith("text/html"));
    // DENY keeps browsers from showing the page inside a frame of another page.
    QCOMPARE(page.header("X-Frame-Options"), QByteArray("DENY"));
    QVERIFY(page.body.contains("Bob Brook"));
    // The account's own address is only a suggestion in the field. The form below sends a
    // different one, and that is the one linked.
    QVERIFY(page.body.contains(R"(name="email" type="email" value="bob@quolm.test")"));
    QVERIFY(page.body.contains(">Approve</button>"));
    // The state has to be in the page, because the form's POST needs it to find the link that was
    // begun.
    QVERIFY(page.body.contains("state=" + state.toUtf8()));
    // Opening the page links nothing; only the POST does.
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(), QJsonArray{});

    const HttpAnswer linked = m_harness.send("POST", QUrl(address), addressForm("bob.brook@gmail.com"));
    QCOMPARE(linked.status, 200);
    QVERIFY(linked.contentType.startsWith("text/html"));
    QVERIFY(linked.body.contains("bob.brook@gmail.com"));
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(),
             QJsonArray{googleIdentity(QStringLiteral("bob.brook@gmail.com"))});
    const HttpAnswer again = call("POST", beginPath, m_bob);
    // With Google linked, a new link is refused at its first step, before any address is made.
    QCOMPARE(again.status, 409);
    QCOMPARE(again.json()["error"].toString(), QStringLiteral("GOOGLE_ALREADY_LINKED"));

    // The state is spent: neither its page nor its form answers again.
    QCOMPARE(m_harness.send("POST", QUrl(address), addressForm("mallory@gmail.com")).status, 400);
    QCOMPARE(m_harness.send("GET", QUrl(address)).status, 400);
    // The other state finds the account linked, and is spent by trying.
    QCOMPARE(m_harness.send("POST", QUrl(second), addressForm("mallory@gmail.com")).status, 409);
    QCOMPARE(m_harness.send("GET", QUrl(second)).status, 400);
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(),
             QJsonArray{googleIdentity(QStringLiteral("bob.brook@gmail.com"))});
    // Ann's account was never touched.
    QCOMPARE(websiteProfile(m_ann), annWebsiteProfile());
}

void TstDevGoogleLink::beginRefused_data() {
    QTest::addColumn<bool>("ann");
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Ann is linked from the start, so this row needs no change beforehand.
    QTest::newRow("linked") << true << QJsonObject{} << 409 << "GOOGLE_ALREADY_LINKED";
    QTest::newRow("binding unavailable")
        << false << QJsonObject{{"account", "acct_bob"}, {"bindingAvailable", false}} << 503
        << "GOOGLE_BINDING_UNAVAILABLE";
}

// Applies the row's change, if there is one, then begins a link as Ann or Bob.
void TstDevGoogleLink::beginRefused() {
    QFETCH(bool, ann);
    QFETCH(QJsonObject, change);
    QFETCH(int, status);
    QFETCH(QString, code);
    if (!change.isEmpty())
        QCOMPARE(dev(change).status, 200);
    const HttpAnswer answer = call("POST", beginPath, ann ? m_ann : m_bob);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // A refusal must not carry an address that the client might open all the same.
    QVERIFY(!answer.json().contains("authorizationUrl"));
}

// Rows differ in the address opened, the age of the state and what happened to the account after
// the link was begun. The status holds for both the GET and the POST.
void TstDevGoogleLink::consentPageRefuses_data() {
    QTest::addColumn<QString>("address"); // "live", "unknown", "no state" or "other intent"
    QTest::addColumn<qint64>("advanceMs");
    QTest::addColumn<QJsonObject>("meanwhile"); // a /dev/account change for Bob
    QTest::addColumn<int>("status");

    const qint64 lifetime = AccountSecurity::linkStateLifetimeMs;
    QTest::newRow("live") << "live" << qint64(0) << QJsonObject{} << 200;
    // A state works while its age is below the lifetime: at lifetime - 1 ms it still answers, and
    // at exactly the lifetime it has expired.
    QTest::newRow("a moment before expiry") << "live" << lifetime - 1 << QJsonObject{} << 200;
    QTest::newRow("expired") << "live" << lifetime << QJsonObject{} << 400;
    QTest::newRow("unknown state") << "unknown" << qint64(0) << QJsonObject{} << 400;
    QTest::newRow("no state") << "no state" << qint64(0) << QJsonObject{} << 400;
    QTest::newRow("another intent") << "other intent" << qint64(0) << QJsonObject{} << 400;
    QTest::newRow("binding switched off meanwhile")
        << "live" << qint64(0) << QJsonObject{{"bindingAvailable", false}} << 503;
    // Setting a label through the control links Google to the account, so the page finds it
    // already linked.
    QTest::newRow("linked meanwhile")
        << "live" << qint64(0) << QJsonObject{{"googleLabel", "b@x.test"}} << 409;
}

// Begins a link, spoils its address or the account as the row says, and then tries the page and
// the form. The untouched address is kept in live for the last check.
void TstDevGoogleLink::consentPageRefuses() {
    QFETCH(QString, address);
    QFETCH(qint64, advanceMs);
    QFETCH(QJsonObject, meanwhile);
    QFETCH(int, status);

    const QUrl live(begin(m_bob));
    QUrl url = live;
    const QString state = QUrlQuery(live.query()).queryItemValue("state");
    // A state that begin() never handed out.
    if (address == QLatin1String("unknown"))
        url.setQuery("intent=link&state=qgl_" + QString(43, 'A'));
    else if (address == QLatin1String("no state"))
        url.setQuery(QStringLiteral("intent=link"));
    else if (address == QLatin1String("other intent"))
        url.setQuery("intent=signin&state=" + state);
    // The clock moves after the state was made, so this is the age at which the state is used.
    m_clock.advance(advanceMs);
    if (!meanwhile.isEmpty()) {
        meanwhile.insert("account", "acct_bob");
        QCOMPARE(dev(meanwhile).status, 200);
    }
    // Taken after the change, because in the row "linked meanwhile" the change itself adds an
    // identity.
    const QJsonArray identitiesBefore = websiteProfile(m_bob)["identities"].toArray();

    const HttpAnswer page = m_harness.send("GET", url);
    QCOMPARE(page.status, status);
    QVERIFY(page.contentType.startsWith("text/html"));
    // The form is offered only when approving could succeed.
    QCOMPARE(page.body.contains("<form"), status == 200);
    // The POST follows a GET of the same address and still gets the row's status. So viewing does
    // not spend a state, not even when the page refuses; a spent one would give 400 here.
    const HttpAnswer posted = m_harness.send("POST", url, addressForm("bob.brook@gmail.com"));
    QCOMPARE(posted.status, status);
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(),
             status == 200 ? QJsonArray{googleIdentity(QStringLiteral("bob.brook@gmail.com"))}
                           : identitiesBefore);
    // A refused address left the real state alone; a post to the real state
    // spent it whatever it was told.
    const bool realStateUsed = address == QLatin1String("live");
    QCOMPARE(m_harness.send("GET", live).status, realStateUsed ? 400 : 200);
}

void TstDevGoogleLink::consentPageAddress_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonArray>("identities");
    QTest::addColumn<bool>("stateKept");

    QTest::newRow("browser encoding") << QByteArray("email=+bob%2Bgames%40gmail.com+") << 200
                                      << QJsonArray{googleIdentity("bob+games@gmail.com")} << false;
    // An address is not required: the account is linked with an empty label, and a form without
    // the field does the same.
    QTest::newRow("empty address") << QByteArray("email=") << 200 << QJsonArray{googleIdentity("")} << false;
    QTest::newRow("no address field") << QByteArray() << 200 << QJsonArray{googleIdentity("")} << false;
    // "@gmail.com" has 10 characters, so 244 + 10 = 254 is the longest address accepted, and 245 +
    // 10 = 255 is refused.
    QTest::newRow("longest address") << addressForm(QString(244, 'b') + "@gmail.com") << 200
                                     << QJsonArray{googleIdentity(QString(244, 'b') + "@gmail.com")} << false;
    QTest::newRow("address too long")
        << addressForm(QString(245, 'b') + "@gmail.com") << 400 << QJsonArray{} << true;
}

void TstDevGoogleLink::consentPageAddress() {
    QFETCH(QByteArray, form);
    QFETCH(int, status);
    QFETCH(QJsonArray, identities);
    QFETCH(bool, stateKept);
    const QUrl url(begin(m_bob));
    const HttpAnswer posted = m_harness.send("POST", url, form);
    QCOMPARE(posted.status, status);
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(), identities);
    // A refused address brings the form back, and since the state is kept the customer can correct
    // the address and send it again.
    if (status != 200)
        QVERIFY(posted.body.contains("<form"));
    QCOMPARE(m_harness.send("GET", url).status, stateKept ? 200 : 400);
}

// Puts markup into both values the page shows, the customer's name and the address, and posts the
// form with different Host and Origin headers.
void TstDevGoogleLink::consentPageEscapesAndOnlyAnswersThisMachine() {
    // Has the angle brackets, the ampersand and the quotes, each of which has to come out as an
    // entity.
    const QString name = QStringLiteral("<b>Bob</b> & \"co\"");
    QCOMPARE(call("PATCH", profilePath, m_bob, compact({{"displayName", name}})).status, 200);
    const QUrl url(begin(m_bob));
    // Only the path and the query, because the raw requests below write their own Host header.
    const QByteArray target = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8();

    const HttpAnswer page = m_harness.send("GET", url);
    QCOMPARE(page.status, 200);
    QVERIFY(!page.body.contains("<b>Bob"));
    QVERIFY(page.body.contains("&lt;b&gt;Bob&lt;/b&gt; &amp; &quot;co&quot;"));

    // Another site's page in the developer's browser reaches the port but
    // cannot approve the link; the consent page itself can.
    const QByteArray form = addressForm("\"><script>alert(1)</script>@gmail.com");
    // The Host and the state are valid here, so only the foreign Origin can be the cause of the
    // refusal.
    const HttpAnswer crossSite =
        m_harness.sendRaw("POST", target, "Host: 127.0.0.1:{port}\r\nOrigin: https://quolm.test\r\n", form,
                          "application/x-www-form-urlencoded");
    QCOMPARE(crossSite.status, 403);
    QCOMPARE(crossSite.json()["error"].toString(), QStringLiteral("ORIGIN_NOT_ALLOWED"));
    // The other way round: no Origin, but a Host that is not this machine.
    const HttpAnswer rebound = m_harness.sendRaw("POST", target, "Host: quolm.test:{port}\r\n", form,
                                                 "application/x-www-form-urlencoded");
    QCOMPARE(rebound.status, 403);
    QCOMPARE(rebound.json()["error"].toString(), QStringLiteral("HOST_NOT_ALLOWED"));
    QCOMPARE(websiteProfile(m_bob)["identities"].toArray(), QJsonArray{});

    // Uses the same state as the two refused posts, so those did not spend it. It also shows that
    // localhost is accepted as well as 127.0.0.1.
    const HttpAnswer own =
        m_harness.sendRaw("POST", target, "Host: localhost:{port}\r\nOrigin: http://localhost:{port}\r\n",
                          form, "application/x-www-form-urlencoded");
    QCOMPARE(own.status, 200);
    QVERIFY(!own.body.contains("<script>"));
    QVERIFY(own.body.contains("&lt;script&gt;"));
    QVERIFY(!own.body.contains("<b>Bob"));
    // The label is kept as given; escaping is the page's business.
    QCOMPARE(websiteProfile(m_bob)["identities"][0]["label"].toString(),
             QStringLiteral("\"><script>alert(1)</script>@gmail.com"));
}

// --- Unlinking Google -----------------------------------------------------

void TstDevGoogleLink::unbindRefusesWithoutTheRightPassword_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QByteArray json = "application/json";
    // Differs from the right password only in the case of the last letter.
    QTest::newRow("wrong password") << QByteArray(R"({"password":"ann-secreT"})") << json << 403
                                    << "INVALID_PASSWORD";
    QTest::newRow("empty password") << QByteArray(R"({"password":""})") << json << 403 << "INVALID_PASSWORD";
    QTest::newRow("no password") << QByteArray("{}") << json << 403 << "INVALID_PASSWORD";
    // A password that is missing or is not a string counts as a wrong one and gives 403. Only a
    // body that is not a JSON object, or is not declared as JSON, gives 400.
    QTest::newRow("password not a string")
        << QByteArray(R"({"password":42})") << json << 403 << "INVALID_PASSWORD";
    QTest::newRow("not an object") << QByteArray(R"(["ann-secret"])") << json << 400 << "INVALID_REQUEST";
    // The password is right, so the refusal can come only from the content type.
    QTest::newRow("JSON not declared as JSON")
        << QByteArray(R"({"password":"ann-secret"})") << QByteArray("text/plain") << 400 << "INVALID_REQUEST";
}

void TstDevGoogleLink::unbindRefusesWithoutTheRightPassword() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpAnswer answer = call("POST", unbindPath, m_ann, body, contentType);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // The text searched for is the common start of the right and the wrong password, so neither
    // may be echoed in the answer.
    QVERIFY(!answer.body.contains("ann-secre"));
    QCOMPARE(websiteProfile(m_ann), annWebsiteProfile());
    // The customer is still signed in: a wrong password is no reason to end
    // the session.
    QCOMPARE(call("GET", profilePath, m_ann).status, 200);
}

// Uses up Ann's tries, then checks whom the limit affects and when it ends.
void TstDevGoogleLink::unbindIsRateLimited() {
    // Bob needs a linked Google account for his try below; without one the answer would be 409 and
    // say nothing about the limit.
    QCOMPARE(dev({{"account", "acct_bob"}, {"googleLabel", "bob@gmail.com"}}).status, 200);
    // The last failure allowed still answers 403; the limit shows only on the next try.
    for (int i = 0; i < AccountSecurity::maxUnbindFailures; ++i)
        QCOMPARE(unbind(m_ann, {{"password", "guess"}}).status, 403);
    // Even the right password is refused while limited.
    const HttpAnswer limited = unbind(m_ann, {{"password", "ann-secret"}});
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.json()["error"].toString(), QStringLiteral("UNBIND_RATE_LIMITED"));
    QCOMPARE(websiteProfile(m_ann)["identities"].toArray(), QJsonArray{googleIdentity(annLabel)});
    // The limit is the account's own, and apart from the sign-in limit.
    QCOMPARE(unbind(m_bob, {{"password", "guess"}}).status, 403);
    // Signing in with the password still works while unlinking is limited, so the two keep
    // separate counts.
    QVERIFY(!signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret")).isEmpty());

    // One millisecond before the window ends the right password is still refused, and at the exact
    // end it works. The tries refused with 429 in between do not make the window longer.
    m_clock.advance(AccountSecurity::unbindFailureWindowMs - 1);
    QCOMPARE(unbind(m_ann, {{"password", "ann-secret"}}).status, 429);
    m_clock.advance(1);
    const HttpAnswer unlinked = unbind(m_ann, {{"password", "ann-secret"}});
    QCOMPARE(unlinked.status, 200);
    QCOMPARE(unlinked.json(), (QJsonObject{{"identities", QJsonArray{}}}));
    QCOMPARE(websiteProfile(m_ann)["identities"].toArray(), QJsonArray{});
    // Linking is open again.
    QCOMPARE(call("POST", beginPath, m_ann).status, 200);
}

// The unlink is sent with the right password in every row, so the refusal comes from the account's
// state alone.
void TstDevGoogleLink::unbindRefusedByTheAccountsState_data() {
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<QString>("code");
    QTest::newRow("Google is the last sign-in method")
        << QJsonObject{{"passwordLoginEnabled", false}} << "GOOGLE_UNBIND_LAST_METHOD";
    QTest::newRow("Google not linked") << QJsonObject{{"googleLinked", false}} << "GOOGLE_NOT_LINKED";
    // When both reasons apply, the missing link is reported and not the last sign-in method.
    QTest::newRow("neither") << QJsonObject{{"googleLinked", false}, {"passwordLoginEnabled", false}}
                             << "GOOGLE_NOT_LINKED";
}

void TstDevGoogleLink::unbindRefusedByTheAccountsState() {
    QFETCH(QJsonObject, change);
    QFETCH(QString, code);
    // These changes name no account and apply to Ann, whose profile and unlink are checked below.
    QCOMPARE(dev(change).status, 200);
    const QJsonObject before = websiteProfile(m_ann);
    // Refusals of this kind spend none of the customer's tries.
    for (int i = 0; i < AccountSecurity::maxUnbindFailures + 1; ++i) {
        const HttpAnswer answer = unbind(m_ann, {{"password", "ann-secret"}});
        QCOMPARE(answer.status, 409);
        QCOMPARE(answer.json()["error"].toString(), code);
    }
    QCOMPARE(websiteProfile(m_ann), before);
}

// Each of these test files has its own main() and so becomes a program of its own.
QTEST_GUILESS_MAIN(TstDevGoogleLink)
#include "tst_devgooglelink.moc"
