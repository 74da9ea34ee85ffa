/*
 * Checks the development server from outside, over HTTP: in process through a harness, and as a
 * separate executable started with QProcess. Table-driven checks come in pairs, where a slot
 * ending in _data fills the rows and the slot of the same name without that ending runs once for
 * each row. Qt Test calls init() before and cleanup() after each such run, so a case may change
 * flags or overwrite the fixture file without the next one noticing. Changes to the voice flags
 * are made through the /dev/ controls or a fixture reload and then read back from /health. The
 * process cases use the harness as an HTTP client and as a source of fixture files, while its own
 * server keeps running beside the child process.
 */
#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

constexpr int waitMs = DevServerHarness::waitMs;

// QJsonObject keeps its keys sorted, so two equal objects give the same bytes whatever order they
// were written in. That lets the cases compare whole bodies as text, where a surplus field fails
// as surely as a wrong value.
QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds a fixture with the three sections that loading insists on: account, orders and voice. The
// account's email is reused by the sign-in and approval rows and by the failed-load check, so
// changing it here means changing those too.
QByteArray fixtureJson(bool signerConfigured, bool coordinatorConfigured) {
    return compact({
        {"account", QJsonObject{{"id", "acct_test"}, {"email", "test@quolm.test"}, {"displayName", "Tess"}}},
        {"orders", QJsonArray{QJsonObject{{"id", "ord_1"}, {"status", "in_progress"}}}},
        {"voice", QJsonObject{{"signerConfigured", signerConfigured},
                              {"coordinatorConfigured", coordinatorConfigured}}},
    });
}

// The two flags sit under different keys in the answer, although the fixture holds them side by
// side under "voice". Passing the arguments in the wrong order therefore fails as long as the two
// values differ.
QByteArray expectedHealth(bool signerConfigured, bool coordinatorConfigured) {
    return compact({
        {"ok", true},
        {"voiceTransport", QJsonObject{{"signerConfigured", signerConfigured}}},
        {"voiceEndpoint", QJsonObject{{"coordinatorConfigured", coordinatorConfigured}}},
    });
}

} // namespace

// Every case gets a fresh server on a free loopback port, seeded from a
// fixture whose voice flags differ from each other (signer on, coordinator
// off), so swapped or hard-wired flags show up.
class TstDevServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Loading fixtures
    void brokenFixtureFailsToLoad_data();
    void brokenFixtureFailsToLoad();
    void failedLoadKeepsCurrentState();

    // GET /health
    void healthReportsFixtureVoiceFlags();

    // The /dev/ controls
    void devIndexListsServedControls();
    void voiceControlChangesHealth_data();
    void voiceControlChangesHealth();
    void voiceControlRejectsBadBody_data();
    void voiceControlRejectsBadBody();
    void resetRestoresFixtureValues();
    void resetRereadsEditedFixture();
    void resetWithBrokenFixtureKeepsState();

    // Only this machine's own requests reach the controls and approval pages
    void localRoutesAnswerOnlyTheirOwnHost_data();
    void localRoutesAnswerOnlyTheirOwnHost();
    void refusedControlChangesNothing();
    void apiAnswersWhateverTheHost_data();
    void apiAnswersWhateverTheHost();

    // Routing and reachability
    void unknownRouteIsJsonNotFound_data();
    void unknownRouteIsJsonNotFound();
    void socketDoorRefusesPlainRequests_data();
    void socketDoorRefusesPlainRequests();
    void refusesConnectionsOffLoopback();

    // The quolm-devserver executable
    void processServesUntilSignalled_data();
    void processServesUntilSignalled();
    void processStartupFailure_data();
    void processStartupFailure();

private:
    // Started in init() and reset in cleanup(). Table functions run before init() and must not ask
    // it for a port or a path.
    DevServerHarness m_harness;
};

// A failed QVERIFY2 here makes Qt Test skip the test function itself, so no case runs against a
// server that did not start. The error text from the harness becomes the failure message.
void TstDevServer::init() {
    QString error;
    QVERIFY2(m_harness.start(fixtureJson(true, false), &error), qPrintable(error));
}

void TstDevServer::cleanup() {
    m_harness.reset();
}

// --- Loading fixtures ------------------------------------------------------

void TstDevServer::brokenFixtureFailsToLoad_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedInError");

    // Neither of the two opened objects is closed, so the parser runs out of input.
    QTest::newRow("truncated JSON") << QByteArray(R"({"account": {"email": "a@b")") << "not valid JSON";
    QTest::newRow("not JSON at all") << QByteArray("account = demo") << "not valid JSON";
    // Zero bytes are not a JSON document, so an empty file is reported like unparsable text and
    // not as a missing section.
    QTest::newRow("empty file") << QByteArray() << "not valid JSON";
    // This parses, so it has to get past the syntax check and fail on the shape of the document
    // instead.
    QTest::newRow("array at top level") << QByteArray("[]") << "top level";
    // From here on each row spoils one part and keeps the others well formed, so the error has to
    // name that very part. The quotes in the expected text tie the match to the JSON key and not
    // to a stray word in the message.
    QTest::newRow("account missing")
        << QByteArray(R"({"orders": [], "voice": {"signerConfigured": true, "coordinatorConfigured": true}})")
        << "\"account\"";
    QTest::newRow("orders not a list") << QByteArray(R"({"account": {}, "orders": {},
                          "voice": {"signerConfigured": true, "coordinatorConfigured": true}})")
                                       << "\"orders\"";
    QTest::newRow("voice missing") << QByteArray(R"({"account": {}, "orders": []})") << "\"voice\"";
    // The string "true" must not be taken for the boolean. The dotted path in the error tells
    // which of the two flags is meant.
    QTest::newRow("signer flag is a string") << QByteArray(R"({"account": {}, "orders": [],
                          "voice": {"signerConfigured": "true", "coordinatorConfigured": true}})")
                                             << "voice.signerConfigured";
    QTest::newRow("coordinator flag missing")
        << QByteArray(R"({"account": {}, "orders": [], "voice": {"signerConfigured": true}})")
        << "voice.coordinatorConfigured";
}

void TstDevServer::brokenFixtureFailsToLoad() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedInError);

    const QString path = m_harness.filePath(QStringLiteral("broken.json"));
    QVERIFY(DevServerHarness::writeFile(path, content));

    // A separate object, so the failed load does not touch the data behind the running server.
    DemoData data;
    QString error;
    QVERIFY(!data.load(path, &error));
    // A clear error names the file and what is wrong with it.
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(expectedInError), qPrintable(error));
}

// Loading has to be all or nothing: the harness's data was filled by init(), and a failed second
// load must leave it as it was.
void TstDevServer::failedLoadKeepsCurrentState() {
    const QString missing = m_harness.filePath(QStringLiteral("missing.json"));
    QString error;
    QVERIFY(!m_harness.data().load(missing, &error));
    QVERIFY2(error.contains(missing), qPrintable(error));

    // The path is checked along with the values, since a load that took over the new path before
    // failing would leave the values and their stated source out of step.
    QCOMPARE(m_harness.data().fixturePath(), m_harness.fixturePath());
    QCOMPARE(m_harness.data().voice().signerConfigured, true);
    QCOMPARE(m_harness.data().voice().coordinatorConfigured, false);
    QCOMPARE(m_harness.data().account().value("email").toString(), QStringLiteral("test@quolm.test"));
}

// --- GET /health -----------------------------------------------------------

void TstDevServer::healthReportsFixtureVoiceFlags() {
    const HttpAnswer health = m_harness.send("GET", QStringLiteral("/health"));
    QVERIFY(health.finished);
    QCOMPARE(health.status, 200);
    QVERIFY2(health.contentType.startsWith("application/json"), health.contentType.constData());
    // Compares the entire body. With signer on and coordinator off, an answer that mixed the flags
    // up would read off and on.
    QCOMPARE(compact(health.json()), expectedHealth(true, false));
}

// --- The /dev/ controls ----------------------------------------------------

void TstDevServer::devIndexListsServedControls() {
    const HttpAnswer index = m_harness.send("GET", QStringLiteral("/dev/"));
    QVERIFY(index.finished);
    QCOMPARE(index.status, 200);
    const QJsonArray endpoints = index.json().value("endpoints").toArray();

    // Collects entries as "METHOD /path", the form in which the two required controls are looked
    // up after the loop.
    QSet<QString> listed;
    for (const QJsonValue &entry : endpoints) {
        const QString method = entry["method"].toString();
        const QString path = entry["path"].toString();
        QVERIFY2(!entry["description"].toString().isEmpty(), qPrintable(path));
        listed.insert(method + ' ' + path);

        // Whatever the listing offers must actually be served. A control may
        // answer 404 itself (an account the fixture lacks), but with a code
        // of its own, never the unknown path's NOT_FOUND.
        const HttpAnswer answer = m_harness.send(method.toLatin1(), path, "{}");
        // The loop calls each listed control for real, so the server's state changes along the
        // way. The list was read beforehand and the checks depend on routing alone, not on the
        // state a control leaves behind.
        QVERIFY2(answer.finished, qPrintable(path));
        // Status 0 means no HTTP answer was received. A control that succeeds has no "error"
        // field, which reads as undefined and so differs from NOT_FOUND.
        QVERIFY2(answer.status != 0 && answer.json()["error"] != QJsonValue("NOT_FOUND"),
                 qPrintable(method + ' ' + path));
    }
    // The loop would pass without a single check if the list were empty, so two controls are
    // required by name.
    QVERIFY(listed.contains(QStringLiteral("POST /dev/reset")));
    QVERIFY(listed.contains(QStringLiteral("POST /dev/voice")));
}

void TstDevServer::voiceControlChangesHealth_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("signer");
    QTest::addColumn<bool>("coordinator");

    // The fixture starts at signer on, coordinator off; a flag left out of
    // the body must keep its value.
    QTest::newRow("signer off") << QByteArray(R"({"signerConfigured": false})") << false << false;
    // Starting from on and off, this body sets the second flag and leaves the first, which gives
    // on and on. Resetting an omitted flag to false would give off and on instead.
    QTest::newRow("coordinator on") << QByteArray(R"({"coordinatorConfigured": true})") << true << true;
    QTest::newRow("both flipped") << QByteArray(
                                         R"({"signerConfigured": false, "coordinatorConfigured": true})")
                                  << false << true;
    QTest::newRow("same values") << QByteArray(
                                        R"({"signerConfigured": true, "coordinatorConfigured": false})")
                                 << true << false;
    // An object without fields is a valid request that changes nothing. A body of zero bytes is
    // refused, as the table of bad bodies shows.
    QTest::newRow("empty object") << QByteArray("{}") << true << false;
}

void TstDevServer::voiceControlChangesHealth() {
    QFETCH(QByteArray, body);
    QFETCH(bool, signer);
    QFETCH(bool, coordinator);

    const HttpAnswer update = m_harness.send("POST", QStringLiteral("/dev/voice"), body);
    QVERIFY(update.finished);
    QCOMPARE(update.status, 200);
    QCOMPARE(update.json().value("ok"), QJsonValue(true));

    // Reads the flags back through another route, so an update that was merely acknowledged and
    // not stored fails here.
    const HttpAnswer health = m_harness.send("GET", QStringLiteral("/health"));
    QCOMPARE(health.status, 200);
    QCOMPARE(compact(health.json()), expectedHealth(signer, coordinator));
}

void TstDevServer::voiceControlRejectsBadBody_data() {
    QTest::addColumn<QByteArray>("body");

    // No body at all must not count as an empty object, which the control accepts.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("signerConfigured=false");
    QTest::newRow("truncated JSON") << QByteArray(R"({"signerConfigured": false)");
    QTest::newRow("array") << QByteArray("[false]");
    // Valid as a JSON value, but there is no object to take fields from.
    QTest::newRow("bare boolean") << QByteArray("false");
    QTest::newRow("flag as string") << QByteArray(R"({"signerConfigured": "false"})");
    // Numbers are not converted: 1 is refused and not read as true.
    QTest::newRow("flag as number") << QByteArray(R"({"coordinatorConfigured": 1})");
    // Null is refused as a value and does not mean "leave unchanged"; leaving the field out does
    // that.
    QTest::newRow("flag null") << QByteArray(R"({"signerConfigured": null})");
    // A valid flag next to an invalid one must not be applied either; both
    // orders, so neither walking order of the fields can hide a partial update.
    QTest::newRow("signer valid, coordinator not")
        << QByteArray(R"({"signerConfigured": false, "coordinatorConfigured": "yes"})");
    // In the mixed rows the valid flag is the opposite of the fixture's value, so a partial update
    // would be visible. Here it would make /health report on and on where on and off is expected.
    QTest::newRow("coordinator valid, signer not")
        << QByteArray(R"({"coordinatorConfigured": true, "signerConfigured": 0})");
    // Unknown names are refused, so a typing error gives a 400 and not a 200 that changed nothing.
    QTest::newRow("misspelt flag") << QByteArray(R"({"signerConfigued": false})");
    QTest::newRow("valid flag, unknown field")
        << QByteArray(R"({"coordinatorConfigured": true, "extra": true})");
    QTest::newRow("unknown field, valid flag") << QByteArray(R"({"extra": true, "signerConfigured": false})");
}

void TstDevServer::voiceControlRejectsBadBody() {
    QFETCH(QByteArray, body);

    const HttpAnswer update = m_harness.send("POST", QStringLiteral("/dev/voice"), body);
    QVERIFY(update.finished);
    // The same status and code cover syntax errors, wrong types and unknown fields, so a script
    // needs to handle one kind of refusal.
    QCOMPARE(update.status, 400);
    QVERIFY2(update.contentType.startsWith("application/json"), update.contentType.constData());
    QCOMPARE(update.json().value("error").toString(), QStringLiteral("INVALID_REQUEST"));

    // The refusal has to leave the fixture's values in place, signer on and coordinator off.
    const HttpAnswer health = m_harness.send("GET", QStringLiteral("/health"));
    QCOMPARE(health.status, 200);
    QCOMPARE(compact(health.json()), expectedHealth(true, false));
}

void TstDevServer::resetRestoresFixtureValues() {
    // Flips both flags, so a reset that restored just one of them would be caught.
    const HttpAnswer update = m_harness.send("POST", QStringLiteral("/dev/voice"),
                                             R"({"signerConfigured": false, "coordinatorConfigured": true})");
    QCOMPARE(update.status, 200);
    // Confirms that the flip took effect. Without this, the last check would also pass if neither
    // control did anything.
    QCOMPARE(compact(m_harness.send("GET", QStringLiteral("/health")).json()), expectedHealth(false, true));

    const HttpAnswer reset = m_harness.send("POST", QStringLiteral("/dev/reset"));
    QVERIFY(reset.finished);
    QCOMPARE(reset.status, 200);
    QCOMPARE(compact(reset.json()), compact({{"ok", true}}));

    QCOMPARE(compact(m_harness.send("GET", QStringLiteral("/health")).json()), expectedHealth(true, false));
}

// The file on disk now holds the opposite of what the server loaded at start. A reset that
// restored values remembered from startup would report on and off and fail the last comparison.
void TstDevServer::resetRereadsEditedFixture() {
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), fixtureJson(false, true)));

    const HttpAnswer reset = m_harness.send("POST", QStringLiteral("/dev/reset"));
    QCOMPARE(reset.status, 200);
    QCOMPARE(compact(m_harness.send("GET", QStringLiteral("/health")).json()), expectedHealth(false, true));
}

void TstDevServer::resetWithBrokenFixtureKeepsState() {
    // Moves the state to on and on, which differs from the on and off loaded at start. The final
    // check can then tell a kept state from one that fell back to the starting values.
    QCOMPARE(
        m_harness.send("POST", QStringLiteral("/dev/voice"), R"({"coordinatorConfigured": true})").status,
        200);
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), "{ not json"));

    const HttpAnswer reset = m_harness.send("POST", QStringLiteral("/dev/reset"));
    QVERIFY(reset.finished);
    // The request itself was fine and the file was not, hence a 500 and not a 400. The message has
    // to name the file so that whoever edited it knows where to look.
    QCOMPARE(reset.status, 500);
    QCOMPARE(reset.json().value("error").toString(), QStringLiteral("FIXTURE_INVALID"));
    QVERIFY2(reset.json().value("message").toString().contains(m_harness.fixturePath()),
             reset.body.constData());

    // The change made before the failed reset is still there: the old data is replaced after a
    // successful load, not cleared before one.
    QCOMPARE(compact(m_harness.send("GET", QStringLiteral("/health")).json()), expectedHealth(true, true));
}

// --- Only this machine's own requests --------------------------------------

void TstDevServer::localRoutesAnswerOnlyTheirOwnHost_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    // The value depends on the route and need not be a success. A 301, 400 or 401 shows that the
    // request got past the host check and was answered by the route itself.
    QTest::addColumn<int>("answered"); // the status when the request is let through
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("refused"); // empty: let through

    // The routes and the header sets are crossed below, so a new entry in either list is tested
    // against the whole of the other. Six routes and eighteen header sets give 108 rows, of which
    // 30 are let through and 78 refused.
    const struct {
        const char *name;
        QByteArray verb;
        QByteArray target;
        QByteArray contentType;
        QByteArray body;
        int answered;
    } routes[] = {
        {"dev index", "GET", "/dev/", "application/json", "", 200},
        {"dev reset", "POST", "/dev/reset", "application/json", "{}", 200},
        {"approval page", "GET", "/desktop-auth/?code=BCDF-GHJK", "application/json", "", 200},
        {"approval page without slash", "GET", "/desktop-auth?code=BCDF-GHJK", "application/json", "", 301},
        {"approval form", "POST", "/desktop-auth/", "application/x-www-form-urlencoded",
         "code=BCDF-GHJK&email=test%40quolm.test&password=guess", 401},
        {"approval without password", "POST", "/api/v1/auth/device/dev-approve", "application/json",
         R"({"userCode":"BCDF-GHJK","profile":"client"})", 400},
    };
    const QString host = QStringLiteral("HOST_NOT_ALLOWED");
    const QString origin = QStringLiteral("ORIGIN_NOT_ALLOWED");
    // Each head is a block of raw header lines, each line ended by CRLF, and an empty block sends
    // no Host at all. {port} and {other} are placeholders because the table is built before a
    // server runs; they are filled in when the request is sent. Hosts must match in full, port
    // included, with letter case ignored. An Origin, where there is one, must match in scheme,
    // host and port as well.
    const struct {
        const char *name;
        QByteArray head;
        QString refused;
    } heads[] = {
        {"own address", "Host: 127.0.0.1:{port}\r\n", {}},
        {"localhost", "Host: localhost:{port}\r\n", {}},
        {"localhost in capitals", "Host: LocalHost:{port}\r\n", {}},
        {"own origin", "Host: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\n", {}},
        {"localhost origin", "Host: localhost:{port}\r\nOrigin: http://localhost:{port}\r\n", {}},
        {"other port", "Host: 127.0.0.1:{other}\r\n", host},
        {"other name", "Host: quolm.test:{port}\r\n", host},
        {"name that begins with the address", "Host: 127.0.0.1.quolm.test:{port}\r\n", host},
        {"address without port", "Host: 127.0.0.1\r\n", host},
        {"localhost without port", "Host: localhost\r\n", host},
        {"IPv6 loopback, not listened on", "Host: [::1]:{port}\r\n", host},
        {"empty", "Host: \r\n", host},
        {"missing", "", host},
        {"two, the second foreign", "Host: 127.0.0.1:{port}\r\nHost: quolm.test:{port}\r\n", host},
        {"foreign page", "Host: 127.0.0.1:{port}\r\nOrigin: https://quolm.test\r\n", origin},
        {"opaque origin", "Host: 127.0.0.1:{port}\r\nOrigin: null\r\n", origin},
        {"origin on another port", "Host: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{other}\r\n", origin},
        {"origin over https", "Host: 127.0.0.1:{port}\r\nOrigin: https://127.0.0.1:{port}\r\n", origin},
    };
    for (const auto &route : routes) {
        for (const auto &head : heads) {
            // The row name joins both parts, so a failure tells at once which route and which
            // header set were involved.
            QTest::addRow("%s, Host %s", route.name, head.name)
                << route.verb << route.target << route.contentType << route.body << route.answered
                << head.head << head.refused;
        }
    }
}

void TstDevServer::localRoutesAnswerOnlyTheirOwnHost() {
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, answered);
    QFETCH(QByteArray, head);
    QFETCH(QString, refused);

    // Uses the raw sender because these rows need a Host line that is absent, doubled or foreign.
    const HttpAnswer answer = m_harness.sendRaw(verb, target, head, body, contentType);
    QVERIFY(answer.finished);
    if (refused.isEmpty()) {
        QCOMPARE(answer.status, answered);
    } else {
        // The status is the same for both kinds of refusal; the code tells a wrong Host from a
        // wrong Origin. The Origin rows carry a correct Host, so they have to get as far as the
        // second check.
        QCOMPARE(answer.status, 403);
        QCOMPARE(answer.json().value("error").toString(), refused);
        QVERIFY(!answer.json().value("message").toString().isEmpty());
    }
}

void TstDevServer::refusedControlChangesNothing() {
    // Signer off gives off and off, a state that neither the fixture nor the refused requests
    // below would produce.
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/voice"), R"({"signerConfigured": false})").status,
             200);
    const HttpAnswer foreign = m_harness.sendRaw("POST", "/dev/reset", "Host: quolm.test:{port}\r\n", "{}");
    QCOMPARE(foreign.status, 403);
    // A page of another site posting a form to the right address.
    const HttpAnswer posted =
        m_harness.sendRaw("POST", "/dev/voice", "Host: 127.0.0.1:{port}\r\nOrigin: https://quolm.test\r\n",
                          R"({"signerConfigured": true, "coordinatorConfigured": true})", "text/plain");
    QCOMPARE(posted.status, 403);
    // Had the refused reset run, /health would report on and off; had the refused post run, on and
    // on. Off and off rules out both, which the 403 statuses alone would not do.
    QCOMPARE(compact(m_harness.send("GET", QStringLiteral("/health")).json()), expectedHealth(false, false));
}

void TstDevServer::apiAnswersWhateverTheHost_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("health") << QByteArray("GET") << QByteArray("/health") << QByteArray() << 200;
    QTest::newRow("sign-in methods") << QByteArray("GET")
                                     << QByteArray("/api/v1/auth/providers?clientType=gaming") << QByteArray()
                                     << 200;
    // The 401 comes from the wrong password. A refusal because of the host would have been a 403,
    // so the two cannot be confused.
    QTest::newRow("password sign-in") << QByteArray("POST") << QByteArray("/api/v1/auth/password")
                                      << QByteArray(R"({"username":"test@quolm.test","password":"guess",)"
                                                    R"("clientType":"raruri"})")
                                      << 401;
    QTest::newRow("device start") << QByteArray("POST") << QByteArray("/api/v1/auth/device/start")
                                  << QByteArray(R"({"clientType":"raruri","authMethod":"account"})") << 200;
}

// Sends a foreign Host and a foreign Origin, which the control and approval routes refuse. The API
// routes have to give their usual status all the same.
void TstDevServer::apiAnswersWhateverTheHost() {
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const HttpAnswer answer =
        m_harness.sendRaw(verb, target, "Host: api.quolm.test\r\nOrigin: https://quolm.test\r\n", body);
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, status);
}

// --- Routing and reachability ----------------------------------------------

void TstDevServer::unknownRouteIsJsonNotFound_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");

    QTest::newRow("root") << QByteArray("GET") << "/";
    QTest::newRow("unknown path") << QByteArray("GET") << "/nope";
    // This row and the next guard against matching by prefix: neither a longer word nor a deeper
    // path may be served as /health.
    QTest::newRow("health with suffix") << QByteArray("GET") << "/healthz";
    QTest::newRow("below health") << QByteArray("GET") << "/health/extra";
    QTest::newRow("unknown dev control") << QByteArray("POST") << "/dev/unknown";
    // The same for a control: an extra segment must not trigger the reset.
    QTest::newRow("dev control with suffix") << QByteArray("POST") << "/dev/reset/now";
    QTest::newRow("api not served yet") << QByteArray("POST") << "/api/v1/orders";
}

void TstDevServer::unknownRouteIsJsonNotFound() {
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);

    const HttpAnswer answer = m_harness.send(verb, path, "{}");
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, 404);
    QVERIFY2(answer.contentType.startsWith("application/json"), answer.contentType.constData());
    // The body holds the error code and nothing else. The check of the /dev/ index relies on this
    // code to tell an unrouted path from a control that answers 404 itself.
    QCOMPARE(compact(answer.json()), compact({{"error", "NOT_FOUND"}}));
}

void TstDevServer::socketDoorRefusesPlainRequests_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");

    QTest::newRow("live channel") << QByteArray("GET") << "/api/v1/realtime";
    QTest::newRow("voice room") << QByteArray("GET") << "/voice/room";
    // The refusal must not depend on the method: a POST gets the same 400 and not the 404 of an
    // unknown route.
    QTest::newRow("voice room, posted") << QByteArray("POST") << "/voice/room";
}

void TstDevServer::socketDoorRefusesPlainRequests() {
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);

    // Without an upgrade the route must answer: a silent one leaves the
    // client waiting for a socket that never comes.
    const HttpAnswer answer = m_harness.send(verb, path, "{}");
    QVERIFY(answer.finished);
    // A 400 with its own code, unlike the 404 of an unknown path, tells the caller that the route
    // exists and needs an upgrade.
    QCOMPARE(answer.status, 400);
    QVERIFY2(answer.contentType.startsWith("application/json"), answer.contentType.constData());
    QCOMPARE(answer.json().value(QLatin1String("error")).toString(), QStringLiteral("WEBSOCKET_REQUIRED"));
}

void TstDevServer::refusesConnectionsOffLoopback() {
    QHostAddress external;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            external = address;
            break;
        }
    }
    // Without such an address there is nothing to connect to, so the case is skipped and does not
    // pass untested.
    if (external.isNull())
        QSKIP("this machine has no non-loopback IPv4 address");

    QTcpSocket socket;
    // Must exist before connectToHost(), or an error raised straight away would go unrecorded.
    QSignalSpy failed(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(external, m_harness.server().port());
    // Waits for either outcome. If the server were reachable, the wait would end on the connection
    // and the next line would fail at once, without using up the time limit.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() || socket.state() == QAbstractSocket::ConnectedState, waitMs);
    // Asks for a refusal in particular. A connected socket has no such error, and a timeout or an
    // unreachable network would not show that the port is closed.
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

// --- The quolm-devserver executable ----------------------------------------

void TstDevServer::processServesUntilSignalled_data() {
#ifndef Q_OS_UNIX
    // A skip inside the data function also keeps the test function from running, which is why that
    // function can have an empty body on these platforms.
    QSKIP("stopping the process relies on POSIX signals");
#else
    QTest::addColumn<bool>("ownFixture");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("health");

    // Without --fixtures the server seeds itself from the shipped demo data,
    // where both voice flags are on.
    QTest::newRow("shipped fixture, SIGTERM") << false << int(SIGTERM) << expectedHealth(true, true);
    // Between them the rows cover both signals as well as both sources of data. The expected flags
    // are those init() wrote into the fixture.
    QTest::newRow("--fixtures, SIGINT") << true << int(SIGINT) << expectedHealth(true, false);
#endif
}

void TstDevServer::processServesUntilSignalled() {
#ifdef Q_OS_UNIX
    QFETCH(bool, ownFixture);
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, health);

    // Port 0 lets the system choose a free port, so parallel runs do not collide. The port
    // actually chosen is read from the line the program prints.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (ownFixture)
        arguments << QStringLiteral("--fixtures") << m_harness.fixturePath();

    QProcess process;
    process.start(QStringLiteral(QUOLM_DEVSERVER_EXECUTABLE), arguments);
    QVERIFY2(process.waitForStarted(waitMs), qPrintable(process.errorString()));
    // One deadline covers the whole loop. Output may arrive in pieces, and giving each wait the
    // full limit could stretch the total far beyond waitMs.
    const QDeadlineTimer deadline(waitMs);
    while (!process.canReadLine() && process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    // If no full line arrived, the child's own error output becomes the failure message.
    QVERIFY2(process.canReadLine(), process.readAllStandardError().constData());

    // The pattern is anchored at both ends and includes the line break, so extra text before or
    // after the address fails. The captured group is the port.
    const QString line = QString::fromUtf8(process.readLine());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^quolm-devserver listening on http://127\\.0\\.0\\.1:(\\d+)\\n$"))
            .match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    const uint port = match.captured(1).toUInt();
    // A printed 0 would be the requested port and not the one the system assigned.
    QVERIFY(port > 0 && port <= 65535);

    // An absolute URL sends the request to the child process. A path alone would go to the
    // harness's own server, which is also running.
    const HttpAnswer answer =
        m_harness.send("GET", QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port)));
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, 200);
    QCOMPARE(compact(answer.json()), health);

    // A result of 0 means that the signal was sent, not that the process has ended, so the wait
    // below is still needed.
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(waitMs));
    // A process killed by the default action of SIGTERM or SIGINT is reported as a crash. This
    // passes only if the program catches the signal and returns 0 on its own.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The listening line is the only thing scripts ever see on stdout.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
#endif
}

// Qt Test builds this table once, before init() has run for any row, so the port and the temporary
// paths are not known yet. That is why the rows hold placeholders.
void TstDevServer::processStartupFailure_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedInError");

    // {fixture}, {broken}, {missing} and {busy} are filled in per run; {busy}
    // is the port the in-process server already holds.
    QTest::newRow("fixture not JSON")
        << QStringList{"--port", "0", "--fixtures", "{broken}"} << "not valid JSON";
    // The expected text is a placeholder too: the error has to name the path that was not found.
    QTest::newRow("fixture missing") << QStringList{"--port", "0", "--fixtures", "{missing}"} << "{missing}";
    QTest::newRow("port in use") << QStringList{"--port", "{busy}", "--fixtures", "{fixture}"}
                                 << "already in use";
    QTest::newRow("port not a number")
        << QStringList{"--port", "eighty", "--fixtures", "{fixture}"} << "--port";
    // Ports end at 65535, so this is the first value beyond the range.
    QTest::newRow("port out of range")
        << QStringList{"--port", "65536", "--fixtures", "{fixture}"} << "--port";
    QTest::newRow("unknown option") << QStringList{"--port", "0", "--verbose"} << "verbose";
    QTest::newRow("stray argument") << QStringList{"--port", "0", "extra"} << "extra";
}

void TstDevServer::processStartupFailure() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedInError);

    const QString broken = m_harness.filePath(QStringLiteral("broken.json"));
    QVERIFY(DevServerHarness::writeFile(broken, "{\"account\": "));
    // Takes the text by value, so replacing works on a copy and the caller decides where the
    // result goes. Text without placeholders comes back unchanged.
    const auto fillIn = [&](QString text) {
        return text.replace(QLatin1String("{fixture}"), m_harness.fixturePath())
            .replace(QLatin1String("{broken}"), broken)
            .replace(QLatin1String("{missing}"), m_harness.filePath(QStringLiteral("missing.json")))
            .replace(QLatin1String("{busy}"), QString::number(m_harness.server().port()));
    };
    for (QString &argument : arguments)
        argument = fillIn(argument);
    // Filled in like the arguments, since a row may expect a path that is not known until now.
    expectedInError = fillIn(expectedInError);

    QProcess process;
    process.start(QStringLiteral(QUOLM_DEVSERVER_EXECUTABLE), arguments);
    QVERIFY2(process.waitForStarted(waitMs), qPrintable(process.errorString()));
    // The program has to end by itself. One that ignored the bad argument and went on serving
    // would run into the time limit here.
    QVERIFY(process.waitForFinished(waitMs));

    const QString standardError = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // All these failures share exit code 1 with a normal exit, so a script can tell a refusal to
    // start from a crash.
    QCOMPARE(process.exitCode(), 1);
    // Nothing may appear on standard output, where a script would take a line for the server's
    // address. The reason goes to standard error.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY2(standardError.contains(expectedInError), qPrintable(standardError));
}

// Runs with a core application and no GUI, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstDevServer)
#include "tst_devserver.moc"
