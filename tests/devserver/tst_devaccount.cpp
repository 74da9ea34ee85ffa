// The stand-in website account: its fixture members, the identity and
// website profile answers, the display name and where it shows, the
// /dev/account control, and what every account route asks of a caller.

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

// Tests the account routes over HTTP, mostly as Ann, with Bob as the account that must stay
// untouched. Qt Test runs init() and cleanup() around every data row, so rows can't influence one
// another. A slot ending in _data fills the table for the slot of the same name and runs before
// init(), so it can't use m_ann, m_bob or anything else that startWorld() sets. QObject has to
// remain the first base class, as moc requires.
class TstDevAccount : public QObject, public quolm::test::AccountWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void fixtureRefusesBadWebsiteMembers_data();
    void fixtureRefusesBadWebsiteMembers();
    void demoFixtureLinksTheDemoCustomer();

    void profileIsTheTokensAccount();
    void displayNameRules_data();
    void displayNameRules();
    void newNameShowsEverywhere();
    void websiteProfileShape_data();
    void websiteProfileShape();

    void devAccountServesAnyWpUserId_data();
    void devAccountServesAnyWpUserId();
    void devAccountOmitsWpUserId_data();
    void devAccountOmitsWpUserId();
    void devAccountRefusesBadBodies_data();
    void devAccountRefusesBadBodies();
    void devAccountSetsGoogleAndResetRestores();

    void accountRoutesNeedALiveToken_data();
    void accountRoutesNeedALiveToken();
    void accountRoutesTakePlannedFaults_data();
    void accountRoutesTakePlannedFaults();
};

// --- Fixture --------------------------------------------------------------

void TstDevAccount::fixtureRefusesBadWebsiteMembers_data() {
    // Each row puts one bad member into Ann's entry and names the text the error must contain, so
    // a refusal for some other reason doesn't pass.
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QString>("expectedInError");

    QTest::newRow("wpUserId a string") << QJsonObject{{"wpUserId", "10452"}} << ".wpUserId";
    QTest::newRow("wpUserId zero") << QJsonObject{{"wpUserId", 0}} << ".wpUserId";
    QTest::newRow("wpUserId a fraction") << QJsonObject{{"wpUserId", 10452.5}} << ".wpUserId";
    // This is 2^53, one past the largest integer that a double still tells apart from its
    // neighbours: 2^53 + 1 would round to the same value.
    QTest::newRow("wpUserId past the safe integers")
        << QJsonObject{{"wpUserId", 9007199254740992.0}} << ".wpUserId";
    // Bob takes 2, his place in the list.
    QTest::newRow("wpUserId of a later account's default")
        << QJsonObject{{"wpUserId", 2}} << "repeats the wpUserId";
    QTest::newRow("passwordLoginEnabled not a flag")
        << QJsonObject{{"passwordLoginEnabled", "yes"}} << ".passwordLoginEnabled";
    // The closing quote belongs to the expected text. It makes the error name the "google" member
    // itself, since ".google.linked" wouldn't match.
    QTest::newRow("google not an object") << QJsonObject{{"google", true}} << ".google\"";
    QTest::newRow("google.linked not a flag")
        << QJsonObject{{"google", QJsonObject{{"linked", "yes"}}}} << ".google.linked";
    QTest::newRow("google.label not a string")
        << QJsonObject{{"google", QJsonObject{{"linked", true}, {"label", 7}}}} << ".google.label";
    // QJsonValue() is a JSON null, so a member that is present but null is refused like one of a
    // wrong type.
    QTest::newRow("google.bindingAvailable not a flag")
        << QJsonObject{{"google", QJsonObject{{"bindingAvailable", QJsonValue()}}}}
        << ".google.bindingAvailable";
}

void TstDevAccount::fixtureRefusesBadWebsiteMembers() {
    QFETCH(QJsonObject, members);
    QFETCH(QString, expectedInError);
    QJsonObject ann = annEntry();
    // insert() replaces a member of the same name as a whole. A row's "google" object is therefore
    // not merged with one Ann already has.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it)
        ann.insert(it.key(), it.value());
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), fixture(ann)));

    QString error;
    // Loads the file directly, not through a request, so that the error text can be read. The
    // checks then want both the bad member's name and its place in the account list.
    QVERIFY(!m_harness.data().load(m_harness.fixturePath(), &error));
    QVERIFY2(error.contains(expectedInError), qPrintable(error));
    QVERIFY2(error.contains("auth.accounts["), qPrintable(error));
    // The earlier world stands, sessions and all.
    QCOMPARE(websiteProfile(m_ann), annWebsiteProfile());
}

void TstDevAccount::demoFixtureLinksTheDemoCustomer() {
    // Reads the demo fixture from the source tree, so QUOLM_SOURCE_DIR must be set; without it the
    // path begins at the root and the open fails with that path in the message.
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    // The demo fixture has its own accounts, so the test signs in again here and doesn't use
    // m_ann.
    QVERIFY(restart(demo.readAll()));
    const QString token = signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
    QVERIFY(!token.isEmpty());

    const QJsonObject website = websiteProfile(token);
    // Indexing a missing member or array element gives an undefined QJsonValue, which equals none
    // of the expected values. A missing provider is therefore a failed comparison and not a crash.
    QCOMPARE(website["profile"]["wpUserId"], QJsonValue(10452));
    QCOMPARE(website["profile"]["passwordLoginEnabled"], QJsonValue(true));
    QCOMPARE(website["identities"].toArray(), QJsonArray{googleIdentity("dana.demo@gmail.com")});
    QCOMPARE(website["providers"][0]["bindingAvailable"], QJsonValue(true));
    QCOMPARE(identity(token)["profile"]["wpUserId"], QJsonValue(10452));
}

// --- Profile and display name ---------------------------------------------

void TstDevAccount::profileIsTheTokensAccount() {
    const HttpAnswer ann = call("GET", profilePath, m_ann);
    QCOMPARE(ann.status, 200);
    // Compares the whole object, so a member added to the identity answer fails here too. Bob's 2
    // is the default id taken from his place in the list.
    QCOMPARE(ann.json(), (QJsonObject{{"profile", QJsonObject{{"wpUserId", annWpUserId},
                                                              {"displayName", annName},
                                                              {"email", "ann@quolm.test"}}}}));
    QCOMPARE(identity(m_bob), (QJsonObject{{"profile", QJsonObject{{"wpUserId", 2},
                                                                   {"displayName", "Bob Brook"},
                                                                   {"email", "bob@quolm.test"}}}}));
}

void TstDevAccount::displayNameRules_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // The name the account must have afterwards: the trimmed new one where the row expects 200,
    // and annName where the change is refused.
    QTest::addColumn<QString>("stored");

    const QByteArray json = "application/json";
    const auto name = [](const QString &text) { return compact({{"displayName", text}}); };
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString invalid = QStringLiteral("DISPLAY_NAME_INVALID");

    // Trimming leaves "A", which is one character and so below the minimum of two.
    QTest::newRow("one character after trimming") << name("  A \t") << json << 400 << invalid << annName;
    QTest::newRow("two characters") << name("Al") << json << 200 << ""
                                    << "Al";
    QTest::newRow("forty characters") << name(QString(40, 'n')) << json << 200 << "" << QString(40, 'n');
    // With the row before it this pins the upper limit: 40 is accepted and 41 is not.
    QTest::newRow("forty-one characters") << name(QString(41, 'n')) << json << 400 << invalid << annName;
    QTest::newRow("spaces around") << name("  Ann Lee \t") << json << 200 << ""
                                   << "Ann Lee";
    // The raw text has 1 + 40 + 2 = 43 characters and still passes, because the length is taken
    // after trimming.
    QTest::newRow("forty with spaces around")
        << name(" " + QString(40, 'n') + "  ") << json << 200 << "" << QString(40, 'n');
    // Twenty of these take 20 × 2 = 40 units, exactly the limit. In the next row, 39 letters and
    // one of them make 39 + 2 = 41.
    QTest::newRow("forty UTF-16 units") << name(grin.repeated(20)) << json << 200 << "" << grin.repeated(20);
    // Forty characters as a person counts them, forty-one as the field does.
    QTest::newRow("forty-one UTF-16 units")
        << name(QString(39, 'n') + grin) << json << 400 << invalid << annName;
    QTest::newRow("blank") << name("    ") << json << 400 << invalid << annName;
    QTest::newRow("not a string") << QByteArray(R"({"displayName":42})") << json << 400 << invalid << annName;
    QTest::newRow("null") << QByteArray(R"({"displayName":null})") << json << 400 << invalid << annName;
    QTest::newRow("missing") << QByteArray(R"({"name":"Al"})") << json << 400 << invalid << annName;
    // From here the body as a whole is at fault, which gives INVALID_REQUEST. The rows above are
    // JSON objects without a usable name, which gives DISPLAY_NAME_INVALID.
    QTest::newRow("not an object") << QByteArray(R"(["Al"])") << json << 400 << "INVALID_REQUEST" << annName;
    QTest::newRow("not JSON") << QByteArray("displayName=Al") << json << 400 << "INVALID_REQUEST" << annName;
    // The same body as in the "two characters" row, so only the content type can cause the
    // refusal. The next row shows that a charset parameter does no harm.
    QTest::newRow("JSON not declared as JSON")
        << name("Al") << QByteArray("text/plain") << 400 << "INVALID_REQUEST" << annName;
    QTest::newRow("JSON with a charset")
        << name("Al") << QByteArray("application/json; charset=utf-8") << 200 << ""
        << "Al";
}

void TstDevAccount::displayNameRules() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, stored);

    const HttpAnswer answer = call("PATCH", profilePath, m_ann, body, contentType);
    QCOMPARE(answer.status, status);
    // A successful answer has no "error" member, which reads as an empty string and matches the
    // empty code of those rows.
    QCOMPARE(answer.json()["error"].toString(), code);
    const QJsonObject now = identity(m_ann);
    QCOMPARE(now["profile"]["displayName"].toString(), stored);
    // The rename must answer exactly what a GET of the identity says straight afterwards.
    if (status == 200)
        QCOMPARE(answer.json(), now);
    // Bob's record is another one.
    QCOMPARE(identity(m_bob)["profile"]["displayName"].toString(), QStringLiteral("Bob Brook"));
}

void TstDevAccount::newNameShowsEverywhere() {
    // Signed in before the rename, so that its refresh token belongs to a session that began under
    // the old name.
    const QJsonObject before = signInAnswer(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(call("PATCH", profilePath, m_ann, compact({{"displayName", "  Ann Renamed "}})).status, 200);
    const QString renamed = QStringLiteral("Ann Renamed");

    QCOMPARE(websiteProfile(m_ann)["profile"]["displayName"].toString(), renamed);
    const QJsonObject fresh = signInAnswer(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(fresh["user"]["displayName"].toString(), renamed);
    // A session from before the change hears the new name on its next refresh.
    const HttpAnswer refreshed = m_harness.send("POST", QStringLiteral("/api/v1/auth/refresh"),
                                                compact({{"refreshToken", before["refreshToken"]}}));
    QCOMPARE(refreshed.json().value("user")["displayName"].toString(), renamed);

    // The sender's name on a new chat message must come from the renamed account as well, not only
    // the profile answers.
    const HttpAnswer message = call("POST", QStringLiteral("/api/v1/orders/6/messages"), m_ann,
                                    compact({{"message", "Ready when you are"}, {"channel", "team"}}));
    QCOMPARE(message.status, 201);
    QCOMPARE(message.json().value("item")["senderDisplayName"].toString(), renamed);

    // The website's desktop approval page greets the account by its new name.
    const QJsonObject flow = m_harness
                                 .send("POST", QStringLiteral("/api/v1/auth/device/start"),
                                       compact({{"clientType", "raruri"}, {"authMethod", "account"}}))
                                 .json();
    // The user code ties the form to the flow just started. The form carries Ann's email and
    // password because this request is sent without her token.
    const QUrlQuery form{
        {"code", flow["userCode"].toString()}, {"email", "ann@quolm.test"}, {"password", "ann-secret"}};
    const HttpAnswer approved =
        m_harness.send("POST", QStringLiteral("/desktop-auth/"), form.toString(QUrl::FullyEncoded).toUtf8());
    QCOMPARE(approved.status, 200);
    // The page is compared as bytes, so the name is converted to UTF-8; on failure the whole page
    // is printed.
    QVERIFY2(approved.body.contains(renamed.toUtf8()), approved.body.constData());
}

void TstDevAccount::websiteProfileShape_data() {
    // A flag stands for the account because its token doesn't exist yet when the rows are built.
    QTest::addColumn<bool>("ann");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("Google linked") << true << annWebsiteProfile();
    QTest::newRow("not linked, every member a default") << false << bobWebsiteProfile();
}

void TstDevAccount::websiteProfileShape() {
    QFETCH(bool, ann);
    QFETCH(QJsonObject, expected);
    const HttpAnswer answer = call("GET", websiteProfilePath, ann ? m_ann : m_bob);
    QCOMPARE(answer.status, 200);
    // Only the start is compared, which leaves room for a charset after the media type.
    QVERIFY(answer.contentType.startsWith("application/json"));
    QCOMPARE(answer.json(), expected);
}

// --- /dev/account -----------------------------------------------------------

void TstDevAccount::devAccountServesAnyWpUserId_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");

    // Unlike the fixture, which refuses zero, strings and fractions, the control must pass on any
    // JSON value. The literal ending in 993 is 2^53 + 1, which a double can't hold, so the value
    // sent and compared is really 9007199254740992.
    const QList<QPair<const char *, QJsonValue>> values{
        {"null", QJsonValue()},
        {"a numeric string", QJsonValue("10452")},
        {"an object", QJsonObject{{"id", 10452}}},
        {"an array", QJsonArray{10452}},
        {"zero", QJsonValue(0)},
        {"negative", QJsonValue(-3)},
        {"a fraction", QJsonValue(10452.5)},
        {"past the safe integers", QJsonValue(9007199254740993.0)},
        {"true", QJsonValue(true)},
    };
    // Two members with nine values each give 18 rows, named for example "wpUserId zero".
    for (const char *member : {"wpUserId", "identityWpUserId"}) {
        for (const auto &[name, value] : values)
            QTest::addRow("%s %s", member, name) << QString::fromLatin1(member) << value;
    }
}

void TstDevAccount::devAccountServesAnyWpUserId() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    // No account is named, so the change goes to the first customer, Ann.
    const HttpAnswer answer = dev({{member, value}});
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json().value("account")[member], value);

    // "wpUserId" changes both answers, while "identityWpUserId" changes only the identity. For the
    // value 0, the website profile shows 0 in the first case and still annWpUserId in the second.
    const bool identityOnly = member == QLatin1String("identityWpUserId");
    const QJsonObject identityProfile = identity(m_ann)["profile"].toObject();
    // In the null row the member must be there with a null value, which is different from being
    // left out. contains() makes that difference explicit.
    QVERIFY(identityProfile.contains("wpUserId"));
    QCOMPARE(identityProfile["wpUserId"], value);
    const QJsonObject website = websiteProfile(m_ann)["profile"].toObject();
    QVERIFY(website.contains("wpUserId"));
    QCOMPARE(website["wpUserId"], identityOnly ? QJsonValue(annWpUserId) : value);
    // Nobody else's.
    QCOMPARE(identity(m_bob)["profile"]["wpUserId"], QJsonValue(2));
}

void TstDevAccount::devAccountOmitsWpUserId_data() {
    QTest::addColumn<QJsonObject>("change");
    // The two flags say whether "wpUserId" must still be in the answer, so they are the opposite
    // of the omit settings in the row.
    QTest::addColumn<bool>("inIdentity");
    QTest::addColumn<bool>("inWebsiteProfile");
    QTest::newRow("identity") << QJsonObject{{"omitIdentityWpUserId", true}} << false << true;
    QTest::newRow("website profile") << QJsonObject{{"omitProfileWpUserId", true}} << true << false;
    QTest::newRow("both") << QJsonObject{{"omitIdentityWpUserId", true}, {"omitProfileWpUserId", true}}
                          << false << false;
    // Leaving out wins over a value: the identity gets its own id, 7, and must still come without
    // the member.
    QTest::newRow("identity, over its own id")
        << QJsonObject{{"omitIdentityWpUserId", true}, {"identityWpUserId", 7}} << false << true;
}

void TstDevAccount::devAccountOmitsWpUserId() {
    QFETCH(QJsonObject, change);
    QFETCH(bool, inIdentity);
    QFETCH(bool, inWebsiteProfile);
    const HttpAnswer answer = dev(change);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.json().value("account")["omitIdentityWpUserId"].toBool(), !inIdentity);
    QCOMPARE(answer.json().value("account")["omitProfileWpUserId"].toBool(), !inWebsiteProfile);

    const QJsonObject identityProfile = identity(m_ann)["profile"].toObject();
    QCOMPARE(identityProfile.contains("wpUserId"), inIdentity);
    // Only the id may vanish, so another member is checked in each answer.
    QCOMPARE(identityProfile["displayName"].toString(), annName);
    const QJsonObject website = websiteProfile(m_ann)["profile"].toObject();
    QCOMPARE(website.contains("wpUserId"), inWebsiteProfile);
    QCOMPARE(website["email"].toString(), QStringLiteral("ann@quolm.test"));
    // The rename answers the identity as GET does.
    const HttpAnswer renamed = call("PATCH", profilePath, m_ann, compact({{"displayName", "Ann B"}}));
    QCOMPARE(renamed.json()["profile"].toObject().contains("wpUserId"), inIdentity);

    // Clearing the flags brings the member back without sending an id again, so omission hides the
    // value and doesn't delete it. Only presence is checked here.
    QCOMPARE(dev({{"omitIdentityWpUserId", false}, {"omitProfileWpUserId", false}}).status, 200);
    QVERIFY(identity(m_ann)["profile"].toObject().contains("wpUserId"));
    QVERIFY(websiteProfile(m_ann)["profile"].toObject().contains("wpUserId"));
}

void TstDevAccount::devAccountRefusesBadBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // Each body also holds good changes, which must not go through either;
    // the members are read in name order, so some come before the bad one.
    const auto with = [](QJsonObject bad) {
        for (const auto &[key, value] :
             {std::pair{"bindingAvailable", QJsonValue(false)}, std::pair{"wpUserId", QJsonValue("changed")},
              std::pair{"passwordLoginEnabled", QJsonValue(false)},
              std::pair{"googleLinked", QJsonValue(false)}}) {
            // Adds a good change only where the row has no member of that name, so the bad value
            // under test is never overwritten. The string "changed" counts as good, because this
            // control takes any JSON value as wpUserId.
            if (!bad.contains(key))
                bad.insert(key, value);
        }
        return compact(bad);
    };
    const QString invalid = QStringLiteral("INVALID_REQUEST");
    QTest::newRow("not an object") << QByteArray("[]") << 400 << invalid;
    QTest::newRow("not JSON") << QByteArray("googleLinked=false") << 400 << invalid;
    QTest::newRow("googleLinked not a flag") << with({{"googleLinked", "no"}}) << 400 << invalid;
    QTest::newRow("googleLabel not a string") << with({{"googleLabel", QJsonValue()}}) << 400 << invalid;
    // The label is valid in itself. The conflict comes from the googleLinked = false that with()
    // adds, since a label makes no sense on an account being unlinked.
    QTest::newRow("googleLabel while unlinking") << with({{"googleLabel", "a@b.test"}}) << 400 << invalid;
    // Flags must be real JSON booleans: neither 1, nor 0, nor the string "false" is converted.
    QTest::newRow("bindingAvailable not a flag") << with({{"bindingAvailable", 1}}) << 400 << invalid;
    QTest::newRow("passwordLoginEnabled not a flag")
        << with({{"passwordLoginEnabled", "false"}}) << 400 << invalid;
    QTest::newRow("omitIdentityWpUserId not a flag") << with({{"omitIdentityWpUserId", 0}}) << 400 << invalid;
    QTest::newRow("omitProfileWpUserId not a flag")
        << with({{"omitProfileWpUserId", QJsonValue()}}) << 400 << invalid;
    QTest::newRow("account not a string") << with({{"account", 1}}) << 400 << invalid;
    QTest::newRow("account empty") << with({{"account", ""}}) << 400 << invalid;
    QTest::newRow("unknown field") << with({{"googleLinkd", true}}) << 400 << invalid;
    // Every member here is well formed and only the account doesn't exist, hence 404 and not 400.
    QTest::newRow("unknown account") << with({{"account", "acct_nobody"}}) << 404 << "ACCOUNT_NOT_FOUND";
}

void TstDevAccount::devAccountRefusesBadBodies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    // Sent as raw bytes, because some rows hold a body that isn't a JSON object.
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/account"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(websiteProfile(m_ann), annWebsiteProfile());
    QCOMPARE(websiteProfile(m_bob), bobWebsiteProfile());
    // The identity is checked apart from the website profile, as its id can be set on its own and
    // a change there wouldn't show above.
    QCOMPARE(identity(m_ann)["profile"]["wpUserId"], QJsonValue(annWpUserId));
}

void TstDevAccount::devAccountSetsGoogleAndResetRestores() {
    // An empty body changes nothing and tells the first customer's settings.
    const HttpAnswer settings = dev({});
    QCOMPARE(settings.status, 200);
    // There is no "identityWpUserId" among the settings as long as none has been set.
    QCOMPARE(settings.json(), (QJsonObject{{"ok", true},
                                           {"account", QJsonObject{{"id", "acct_ann"},
                                                                   {"wpUserId", annWpUserId},
                                                                   {"omitIdentityWpUserId", false},
                                                                   {"omitProfileWpUserId", false},
                                                                   {"googleLinked", true},
                                                                   {"googleLabel", annLabel},
                                                                   {"bindingAvailable", true},
                                                                   {"passwordLoginEnabled", true}}}}));

    const auto bobIdentities = [this] { return websiteProfile(m_bob)["identities"].toArray(); };
    // A label alone is enough to link: Bob starts without Google, and this body has no
    // googleLinked.
    QCOMPARE(dev({{"account", "acct_bob"}, {"googleLabel", ""}}).status, 200);
    QCOMPARE(bobIdentities(), QJsonArray{googleIdentity("")});
    QCOMPARE(dev({{"account", "acct_bob"}, {"googleLinked", true}, {"googleLabel", "b@x.test"}}).status, 200);
    QCOMPARE(bobIdentities(), QJsonArray{googleIdentity("b@x.test")});
    // Linked again without a label keeps the one it has.
    QCOMPARE(dev({{"account", "acct_bob"}, {"googleLinked", true}}).status, 200);
    QCOMPARE(bobIdentities(), QJsonArray{googleIdentity("b@x.test")});
    const HttpAnswer unlinked = dev({{"account", "acct_bob"}, {"googleLinked", false}});
    // After unlinking, the label must be reported as null. A missing member would be undefined and
    // fail the comparison.
    QCOMPARE(unlinked.json().value("account")["googleLabel"], QJsonValue());
    QCOMPARE(bobIdentities(), QJsonArray{});

    // Change everything there is, then take it all back.
    for (int i = 0; i < AccountSecurity::maxUnbindFailures; ++i)
        QCOMPARE(unbind(m_ann, {{"password", "guess"}}).status, 403);
    // The wrong guesses above and this change leave Ann different in every setting, so a reset
    // that forgets one is caught below. The rename that follows covers the display name, which
    // this control doesn't set.
    QCOMPARE(dev({{"wpUserId", QJsonValue()},
                  {"identityWpUserId", "x"},
                  {"omitProfileWpUserId", true},
                  {"googleLinked", false},
                  {"bindingAvailable", false},
                  {"passwordLoginEnabled", false}})
                 .status,
             200);
    QCOMPARE(call("PATCH", profilePath, m_ann, compact({{"displayName", "Someone Else"}})).status, 200);
    const QUrl bobPending(begin(m_bob));
    QVERIFY(!bobPending.isEmpty());

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    // Both sign in again, so nothing below depends on whether a token from before the reset still
    // works.
    const QString ann = signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    const QString bob = signIn(QStringLiteral("bob@quolm.test"), QStringLiteral("bob-secret"));
    QCOMPARE(websiteProfile(ann), annWebsiteProfile());
    QCOMPARE(websiteProfile(bob), bobWebsiteProfile());
    // Ann had a separate identity id, "x", so the identity has to be checked as well as the
    // website profile.
    QCOMPARE(identity(ann)["profile"]["wpUserId"], QJsonValue(annWpUserId));
    QCOMPARE(identity(ann)["profile"]["displayName"].toString(), annName);
    // The link begun before the reset is gone with the old world.
    QCOMPARE(m_harness.send("GET", bobPending).status, 400);
    // And so are the wrong passwords: Ann's right one unlinks at once.
    QCOMPARE(unbind(ann, {{"password", "ann-secret"}}).status, 200);

    // The index of controls must list this one; any position will do, so the entries are searched
    // by path and method.
    const QJsonArray controls = m_harness.send("GET", QStringLiteral("/dev/")).json()["endpoints"].toArray();
    QVERIFY(std::any_of(controls.begin(), controls.end(), [](const QJsonValue &control) {
        return control["path"] == QJsonValue("/dev/account") && control["method"] == QJsonValue("POST");
    }));
}

// --- Every account route ----------------------------------------------------

void TstDevAccount::accountRoutesNeedALiveToken_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("token"); // "none", "unknown", "expired" or "revoked"

    // The bodies would be accepted with a live token, the rename and the right password included,
    // so only the token can explain the 401.
    const QList<std::tuple<QByteArray, QString, QByteArray>> routes{
        {"GET", profilePath, {}},
        {"PATCH", profilePath, R"({"displayName":"Intruder"})"},
        {"GET", websiteProfilePath, {}},
        {"POST", beginPath, {}},
        {"POST", unbindPath, R"({"password":"ann-secret"})"},
    };
    for (const auto &[verb, path, body] : routes) {
        // Five routes with four kinds of token give 20 rows. The kinds are names because the real
        // tokens are only made in init(), after this table.
        for (const char *token : {"none", "unknown", "expired", "revoked"})
            QTest::addRow("%s %s, %s", verb.constData(), qPrintable(path), token)
                << verb << path << body << QString::fromLatin1(token);
    }
}

void TstDevAccount::accountRoutesNeedALiveToken() {
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, token);

    // Stays null for "none".
    QString used;
    if (token == QLatin1String("unknown")) {
        used = QStringLiteral("qat_not-a-token");
    } else if (token == QLatin1String("expired")) {
        used = m_ann;
        // Moves the clock by exactly the token's lifetime, so it must already be dead at that
        // moment and not just after it. The lifetime comes from a default AuthSettings. Widening
        // to qint64 first keeps the milliseconds from overflowing an int, which would happen above
        // 2147483 seconds.
        m_clock.advance(qint64(AuthSettings{}.accessExpiresInSeconds) * 1000);
    } else if (token == QLatin1String("revoked")) {
        // The request names no token, only the kind, and Ann's access token must be dead
        // afterwards.
        used = m_ann;
        QCOMPARE(
            m_harness
                .send("POST", QStringLiteral("/dev/auth/tokens"), R"({"action":"revoke","kind":"access"})")
                .status,
            200);
    }
    const HttpAnswer answer = call(verb, path, used, body);
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("AUTH_REQUIRED"));

    // m_ann may be dead by now, so a new token is needed to look. The profile must be unchanged:
    // neither the name "Intruder" nor an unlinked Google account may have come through.
    const QString fresh = signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(websiteProfile(fresh), annWebsiteProfile());
}

void TstDevAccount::accountRoutesTakePlannedFaults_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("afterwards"); // the status once the fault is used up
    QTest::newRow("profile") << "GET" << profilePath << 200;
    QTest::newRow("rename") << "PATCH" << profilePath << 200;
    QTest::newRow("website profile") << "GET" << websiteProfilePath << 200;
    QTest::newRow("begin") << "POST" << beginPath << 200;
    // 409 here shows that the request reached its handler, since Bob has no Google link to remove.
    QTest::newRow("unbind") << "POST" << unbindPath << 409;
    QTest::newRow("consent page") << "GET" << launchPath << 200;
    QTest::newRow("consent form") << "POST" << launchPath << 200;
}

void TstDevAccount::accountRoutesTakePlannedFaults() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, afterwards);
    // Bob has no Google link yet, so a handler that ran would change him.
    const QUrl launch(begin(m_bob));
    // Planned only after begin(), whose own request would otherwise use up the fault in the
    // "begin" row.
    QCOMPARE(m_harness
                 .send("POST", QStringLiteral("/dev/faults"),
                       compact({{"method", method}, {"path", path}, {"status", 502}}))
                 .status,
             200);
    // Each path gets a body its handler would act on, so an unchanged profile after the 502 means
    // the handler didn't run. The other paths need no body.
    const QByteArray body = path == profilePath  ? compact({{"displayName", "Bobby"}})
                            : path == unbindPath ? compact({{"password", "bob-secret"}})
                            : path == launchPath ? addressForm("bob@gmail.com")
                                                 : QByteArray();
    // For the consent page this keeps the path and query of the launch link and drops scheme and
    // host. The fault was planned for the path alone and must match whatever query follows.
    const QString target =
        path == launchPath ? launch.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority) : path;
    const HttpAnswer failed = call(method.toLatin1(), target, m_bob, body);
    QCOMPARE(failed.status, 502);
    QCOMPARE(failed.json()["error"].toString(), QStringLiteral("DEV_FAULT"));
    // Checked before the request is repeated, because the second one does reach the handler and
    // may change Bob.
    QCOMPARE(websiteProfile(m_bob), bobWebsiteProfile());
    // The fault was for one request only.
    QCOMPARE(call(method.toLatin1(), target, m_bob, body).status, afterwards);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDevAccount)
#include "tst_devaccount.moc"
