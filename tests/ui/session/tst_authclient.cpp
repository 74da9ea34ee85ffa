#include "common/Failure.h"
#include "common/HostChannel.h"
#include "harness/AwaitTask.h"
#include "support/ManualClock.h"
#include "support/RoutedApiServer.h"
#include "support/TaskOutcome.h"
#include "support/TestAnswers.h"
#include "ui/core/HostBridge.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/session/AuthClient.h"
#include "ui/session/DeviceLogoutError.h"
#include "ui/session/SessionRefreshTokenStore.h"
#include "ui/session/VaultRefreshTokenStore.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;
using test::failureCode;
using test::jsonAnswer;

namespace {

// The Host's vault as the three host commands present it, with failures a
// test can switch on per command.
class VaultChannel final : public HostChannel {
public:
    std::optional<QString> stored;
    QString getError, setError, deleteError;
    // While held, writes wait until the test releases them.
    bool holdWrites = false;
    int heldWrites = 0;
    SharedResult<void> writesReleased;

    QCoro::Task<CommandResult> invoke(QString, QString name, QJsonObject args) override {
        if (name == QLatin1String("secure_refresh_set") && holdWrites) {
            ++heldWrites;
            const SharedResult<void> released = writesReleased;
            co_await released;
        }
        if (name == QLatin1String("secure_refresh_get")) {
            if (!getError.isEmpty())
                co_return CommandResult::failure(getError);
            co_return CommandResult::success(stored ? QJsonValue(*stored) : QJsonValue(QJsonValue::Null));
        }
        if (name == QLatin1String("secure_refresh_set")) {
            if (!setError.isEmpty())
                co_return CommandResult::failure(setError);
            stored = args.value(QStringLiteral("token")).toString();
            co_return CommandResult::success(QJsonValue::Null);
        }
        if (name == QLatin1String("secure_refresh_delete")) {
            if (!deleteError.isEmpty())
                co_return CommandResult::failure(deleteError);
            stored.reset();
            co_return CommandResult::success(QJsonValue::Null);
        }
        co_return CommandResult::failure(QStringLiteral("UNKNOWN_COMMAND"));
    }
};

QJsonObject tokens(const QString &access, const QString &refresh, double expiresIn = 60) {
    return QJsonObject{{QStringLiteral("accessToken"), access},
                       {QStringLiteral("refreshToken"), refresh},
                       {QStringLiteral("accessExpiresInSeconds"), expiresIn},
                       {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}}}};
}

} // namespace

class AuthClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<test::RoutedApiServer>();
        QVERIFY(m_server->listen());
        ClientConfig config;
        config.coreApiBase = m_server->baseUrl().toString();
        m_api = CoreApi::create(config, m_sessionStore);
        m_vault = std::make_unique<VaultChannel>();
        m_bridge = std::make_unique<HostBridge>(m_vault.get(), QStringLiteral("main"));
        m_vaultStore = std::make_unique<VaultRefreshTokenStore>(*m_bridge);
        m_clock = std::make_unique<test::ManualClock>();
        m_client = std::make_unique<AuthClient>(*m_api, *m_vaultStore, *m_clock);
        m_server->route(QStringLiteral("/api/v1/auth/logout"), [](const Request &) {
            return jsonAnswer(200, {{QStringLiteral("revoked"), true}});
        });
    }

    void cleanup() {
        m_client.reset();
        m_api.reset();
    }

    void nearExpiryCallersShareOneRefresh() {
        m_vault->stored = QStringLiteral("refresh-0");
        int issued = 0;
        m_server->route(QStringLiteral("/api/v1/auth/refresh"), [&issued](const Request &) {
            ++issued;
            return jsonAnswer(200, tokens(QStringLiteral("access-%1").arg(issued),
                                          QStringLiteral("refresh-%1").arg(issued)));
        });

        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-1"));
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-1"));

        // Outside the margin the held token is handed out as it is.
        m_clock->advance(29'000);
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-1"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 1);

        m_clock->advance(2'000);
        test::TaskOutcome<std::optional<QString>> first(m_client->getAccessToken());
        const auto second = test::awaitTask(m_client->getAccessToken());
        QTRY_VERIFY(first.done());
        QCOMPARE(first.value(), QStringLiteral("access-2"));
        QCOMPARE(second, QStringLiteral("access-2"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 2);
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-2"));
    }

    void refusedRefresh_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("503 keeps the token") << 503 << QStringLiteral("SESSION_SERVER_UNAVAILABLE") << true;
        QTest::newRow("429 keeps the token") << 429 << QStringLiteral("SESSION_SERVER_UNAVAILABLE") << true;
        QTest::newRow("401 ends the session") << 401 << QString() << false;
        QTest::newRow("400 ends the session") << 400 << QString() << false;
    }
    void refusedRefresh() {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(bool, tokenKept);
        m_vault->stored = QStringLiteral("refresh-0");
        m_server->route(QStringLiteral("/api/v1/auth/refresh"),
                        [status](const Request &) { return jsonAnswer(status, {}); });

        std::optional<QString> token = QStringLiteral("unset");
        QCOMPARE(failureCode([&] { token = test::awaitTask(m_client->getAccessToken()); }), failure);
        if (tokenKept) {
            QCOMPARE(m_vault->stored, QStringLiteral("refresh-0"));
            // Nothing was blocked: the next demand tries again.
            failureCode([&] { test::awaitTask(m_client->getAccessToken()); });
            QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 2);
        } else {
            QVERIFY(!token);
            QVERIFY(!m_vault->stored);
            QVERIFY(!test::awaitTask(m_client->getAccessToken()));
            QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 1);
        }
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), 0);
    }

    void nothingStoredMeansNoTokenAndNoRequest() {
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
        QVERIFY(m_server->requests().isEmpty());
    }

    void passwordLoginInstallsTokens() {
        m_server->route(QStringLiteral("/api/v1/auth/password"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-p"), QStringLiteral("refresh-p")));
        });
        const QJsonObject user =
            test::awaitTask(m_client->passwordLogin(QStringLiteral("ann"), QStringLiteral("secret")));
        QCOMPARE(user.value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-p"));
        // Handed out again and again from memory, without a refresh.
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-p"));
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-p"));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void passwordRefusalNamesTheServersCode_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("server code") << QJsonObject{{QStringLiteral("error"),
                                                     QStringLiteral("INVALID_CREDENTIALS")}}
                                     << QStringLiteral("INVALID_CREDENTIALS");
        QTest::newRow("no code") << QJsonObject{} << QStringLiteral("PASSWORD_LOGIN_FAILED");
    }
    void passwordRefusalNamesTheServersCode() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, failure);
        m_server->route(QStringLiteral("/api/v1/auth/password"),
                        [body](const Request &) { return jsonAnswer(401, body); });
        QCOMPARE(failureCode([&] {
                     test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
                 }),
                 failure);
    }

    void badTokenAnswerIsRefusedAndRevoked_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<QByteArray>("bearer");
        QTest::newRow("empty access token")
            << tokens(QString(), QStringLiteral("refresh-x")) << true << QByteArray();
        QTest::newRow("zero lifetime") << tokens(QStringLiteral("access-x"), QStringLiteral("refresh-x"), 0)
                                       << true << QByteArray("Bearer access-x");
        QJsonObject noRefresh = tokens(QStringLiteral("access-x"), QString());
        noRefresh.remove(QStringLiteral("refreshToken"));
        QTest::newRow("no refresh token") << noRefresh << false << QByteArray();
    }
    void badTokenAnswerIsRefusedAndRevoked() {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, revoked);
        QFETCH(QByteArray, bearer);
        m_vault->stored = QStringLiteral("refresh-old");
        m_server->route(QStringLiteral("/api/v1/auth/password"),
                        [answer](const Request &) { return jsonAnswer(200, answer); });

        QCOMPARE(failureCode([&] {
                     test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
                 }),
                 QStringLiteral("DEVICE_AUTH_INVALID_RESPONSE"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), revoked ? 1 : 0);
        if (revoked)
            QCOMPARE(
                m_server->lastRequestTo("/api/v1/auth/logout").header("Authorization").value_or(QByteArray()),
                bearer);
        // Nothing was written, so the store keeps what it had, but the
        // session does not come back from it.
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-old"));
        QVERIFY(m_client->restoreBlocked());
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 0);
    }

    void accessLifetime_data() {
        QTest::addColumn<QJsonValue>("lifetime");
        QTest::addColumn<qint64>("heldMs"); // 0: the answer is refused
        QTest::newRow("a minute") << QJsonValue(60) << qint64(60'000);
        QTest::newRow("two days, cut to one") << QJsonValue(172'800) << qint64(86'400'000);
        QTest::newRow("past any clock") << QJsonValue(1e300) << qint64(86'400'000);
        QTest::newRow("zero") << QJsonValue(0) << qint64(0);
        QTest::newRow("negative") << QJsonValue(-60) << qint64(0);
        QTest::newRow("huge negative") << QJsonValue(-1e300) << qint64(0);
        QTest::newRow("text") << QJsonValue(QStringLiteral("60")) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
    }
    void accessLifetime() {
        QFETCH(QJsonValue, lifetime);
        QFETCH(qint64, heldMs);
        QJsonObject answer = tokens(QStringLiteral("access-p"), QStringLiteral("refresh-p"));
        answer.insert(QStringLiteral("accessExpiresInSeconds"), lifetime);
        m_server->route(QStringLiteral("/api/v1/auth/password"),
                        [answer](const Request &) { return jsonAnswer(200, answer); });
        m_server->route(QStringLiteral("/api/v1/auth/refresh"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-r"), QStringLiteral("refresh-r")));
        });
        const QString failure = failureCode(
            [&] { test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b"))); });
        if (heldMs == 0) {
            QCOMPARE(failure, QStringLiteral("DEVICE_AUTH_INVALID_RESPONSE"));
            QVERIFY(!test::awaitTask(m_client->getAccessToken()));
            return;
        }
        QCOMPARE(failure, QString());
        // Held until the refresh margin before its expiry, then refreshed.
        m_clock->advance(heldMs - 30'000 - 1);
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-p"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 0);
        m_clock->advance(1);
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-r"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 1);
    }

    void deviceFlowDurations_data() {
        QTest::addColumn<QJsonValue>("expiresIn");
        QTest::addColumn<QJsonValue>("interval");
        QTest::addColumn<double>("expiresInSeconds");
        QTest::addColumn<double>("intervalSeconds");
        const QJsonValue missing(QJsonValue::Undefined);
        QTest::newRow("as given") << QJsonValue(600) << QJsonValue(5) << 600.0 << 5.0;
        QTest::newRow("fractions") << QJsonValue(90.5) << QJsonValue(0.5) << 90.5 << 0.5;
        QTest::newRow("past the caps") << QJsonValue(7200) << QJsonValue(120) << 3600.0 << 60.0;
        QTest::newRow("past any clock") << QJsonValue(1e300) << QJsonValue(1e300) << 3600.0 << 60.0;
        QTest::newRow("zero") << QJsonValue(0) << QJsonValue(0) << 0.0 << 0.0;
        QTest::newRow("negative") << QJsonValue(-600) << QJsonValue(-1e300) << 0.0 << 0.0;
        QTest::newRow("text") << QJsonValue(QStringLiteral("600")) << QJsonValue(QStringLiteral("5")) << 0.0
                              << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null) << 0.0 << 0.0;
        QTest::newRow("missing") << missing << missing << 0.0 << 0.0;
    }
    void deviceFlowDurations() {
        QFETCH(QJsonValue, expiresIn);
        QFETCH(QJsonValue, interval);
        QFETCH(double, expiresInSeconds);
        QFETCH(double, intervalSeconds);
        m_server->route(QStringLiteral("/api/v1/auth/device/start"), [=](const Request &) {
            QJsonObject flow{
                {QStringLiteral("deviceCode"), QStringLiteral("device-1")},
                {QStringLiteral("userCode"), QStringLiteral("ABCD-EFGH")},
                {QStringLiteral("verificationUriComplete"), QStringLiteral("https://example.com/d")}};
            if (!expiresIn.isUndefined())
                flow.insert(QStringLiteral("expiresInSeconds"), expiresIn);
            if (!interval.isUndefined())
                flow.insert(QStringLiteral("intervalSeconds"), interval);
            return jsonAnswer(200, flow);
        });
        const DeviceFlow flow = test::awaitTask(m_client->startLogin(QStringLiteral("account")));
        QCOMPARE(flow.expiresInSeconds, expiresInSeconds);
        QCOMPARE(flow.intervalSeconds, intervalSeconds);
    }

    void crossOriginRedirectOfThePasswordIsNotFollowed() {
        // Another origin the allow-list admits (one of the audio kit's hosts):
        // nothing listens for TLS there, but any connection shows.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        QSignalSpy reached(&other, &QTcpServer::newConnection);
        ClientConfig config;
        config.coreApiBase = m_server->baseUrl().toString();
        config.audioKitHosts = {QStringLiteral("127.0.0.1:%1").arg(other.serverPort())};
        const auto api = CoreApi::create(config, m_sessionStore);
        AuthClient client(*api, *m_vaultStore, *m_clock);
        m_vault->stored = QStringLiteral("refresh-old");
        const QByteArray elsewhere =
            QStringLiteral("https://127.0.0.1:%1/api/v1/auth/password").arg(other.serverPort()).toUtf8();
        m_server->route(QStringLiteral("/api/v1/auth/password"), [elsewhere](const Request &) {
            return Answer{307, {{"Location", elsewhere}}};
        });

        QCOMPARE(failureCode([&] {
                     test::awaitTask(client.passwordLogin(QStringLiteral("ann"), QStringLiteral("secret")));
                 }),
                 QStringLiteral("ORIGIN_NOT_ALLOWED"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/password"), 1);
        // A request of its own afterwards gives a stray connection time to show.
        test::awaitTask(api->plainRequest(QStringLiteral("/health")));
        QCOMPARE(reached.count(), 0);
        // The sign-in failed like any other: nothing stored, nothing handed out.
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-old"));
        QVERIFY(!test::awaitTask(client.getAccessToken()));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), 0);
    }

    void oversizedRefreshAnswerChangesNothing() {
        m_vault->stored = QStringLiteral("refresh-0");
        // A token answer the client would take but for its size.
        QJsonObject padded = tokens(QStringLiteral("access-big"), QStringLiteral("refresh-big"));
        padded.insert(QStringLiteral("padding"), QString(9 * 1024 * 1024, QLatin1Char('x')));
        m_server->route(QStringLiteral("/api/v1/auth/refresh"),
                        [padded](const Request &) { return jsonAnswer(200, padded); });
        QCOMPARE(failureCode([&] { test::awaitTask(m_client->getAccessToken()); }),
                 QStringLiteral("RESPONSE_TOO_LARGE"));
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-0"));
        QVERIFY(!m_client->restoreBlocked());

        m_server->route(QStringLiteral("/api/v1/auth/refresh"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-1"), QStringLiteral("refresh-1")));
        });
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-1"));
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-1"));
    }

    void refusedVaultWriteFailsTheSignInAndRevokes() {
        m_vault->setError = QStringLiteral("INVALID_REFRESH_TOKEN");
        m_server->route(QStringLiteral("/api/v1/auth/password"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-p"), QStringLiteral("short")));
        });
        QCOMPARE(failureCode([&] {
                     test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
                 }),
                 QStringLiteral("INVALID_REFRESH_TOKEN"));
        QCOMPARE(m_server->lastRequestTo("/api/v1/auth/logout").header("Authorization"),
                 QByteArray("Bearer access-p"));
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
    }

    void operationsEndAtTheirLimit() {
        AuthClient::Limits limits;
        limits.operation = 20ms;
        m_client->setLimits(limits);
        m_server->route(QStringLiteral("/api/v1/auth/password"),
                        [](const Request &) { return Answer{.silent = true}; });
        QCOMPARE(failureCode([&] {
                     test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
                 }),
                 QStringLiteral("DEVICE_AUTH_CANCELLED"));
    }

    // Going away ends every operation while the client still exists, and
    // starts nothing new: no revocation, no store clearing that would
    // resume into a destroyed client.
    void destroyingTheClientEndsItsWorkAndStartsNothing() {
        m_vault->holdWrites = true;
        m_server->route(QStringLiteral("/api/v1/auth/password"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-p"), QStringLiteral("refresh-p")));
        });
        test::TaskOutcome<QJsonObject> signingIn(
            m_client->passwordLogin(QStringLiteral("ann"), QStringLiteral("secret")));
        QTRY_COMPARE(m_vault->heldWrites, 1);
        m_client.reset();
        QVERIFY(signingIn.done());
        QCOMPARE(signingIn.failureCode(), QStringLiteral("DEVICE_AUTH_CANCELLED"));
        // The vault answers late, into nothing.
        m_vault->writesReleased.resolve();
        roundTrip();
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), 0);
    }

    void destroyingTheClientEndsASignOutInFlight() {
        signIn();
        m_server->route(QStringLiteral("/api/v1/auth/logout"),
                        [](const Request &) { return Answer{.silent = true}; });
        test::TaskOutcome<LogoutOutcome> signingOut(m_client->logout());
        QTRY_COMPARE(m_server->requestsTo("/api/v1/auth/logout"), 1);
        m_client.reset();
        QVERIFY(signingOut.done());
        QVERIFY(signingOut.failed());
    }

    void signOutWithNothingStoredSendsNothing() {
        const LogoutOutcome outcome = test::awaitTask(m_client->logout());
        QVERIFY(outcome.localCleared);
        QVERIFY(outcome.revoked);
        QVERIFY(m_server->requests().isEmpty());
    }

    void signOutRevokesBothTokens() {
        signIn();
        const LogoutOutcome outcome = test::awaitTask(m_client->logout());
        QVERIFY(outcome.localCleared && outcome.revoked);
        QVERIFY(!m_vault->stored);
        QCOMPARE(m_server->lastRequestTo("/api/v1/auth/logout").header("Authorization"),
                 QByteArray("Bearer access-p"));
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
    }

    void failedSignOut_data() {
        QTest::addColumn<QString>("deleteError");
        QTest::addColumn<bool>("serverRevokes");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("localCleared");
        QTest::addColumn<bool>("revoked");
        QTest::newRow("vault cannot be cleared")
            << QStringLiteral("KEYRING_DELETE_FAILED") << true
            << QStringLiteral("DEVICE_LOGOUT_LOCAL_CLEAR_FAILED") << false << true;
        QTest::newRow("server does not confirm")
            << QString() << false << QStringLiteral("DEVICE_LOGOUT_REVOKE_FAILED") << true << false;
    }
    void failedSignOut() {
        QFETCH(QString, deleteError);
        QFETCH(bool, serverRevokes);
        QFETCH(QString, failure);
        QFETCH(bool, localCleared);
        QFETCH(bool, revoked);
        signIn();
        m_vault->deleteError = deleteError;
        m_server->route(QStringLiteral("/api/v1/auth/logout"), [serverRevokes](const Request &) {
            return jsonAnswer(200, {{QStringLiteral("revoked"), serverRevokes}});
        });
        try {
            test::awaitTask(m_client->logout());
            QFAIL("the sign-out must report what it could not do");
        } catch (const DeviceLogoutError &error) {
            QCOMPARE(error.code(), failure);
            QCOMPARE(error.localCleared(), localCleared);
            QCOMPARE(error.revoked(), revoked);
        }
        // The access token is dropped whatever the vault did.
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/refresh"), 0);
    }

    void signOutDuringSignInCannotConfirmRevocation() {
        m_server->route(QStringLiteral("/api/v1/auth/password"),
                        [](const Request &) { return Answer{.silent = true}; });
        test::TaskOutcome<QJsonObject> login(
            m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
        QTRY_COMPARE(m_server->requestsTo("/api/v1/auth/password"), 1);
        QCOMPARE(failureCode([&] { test::awaitTask(m_client->logout()); }),
                 QStringLiteral("DEVICE_LOGOUT_REVOKE_FAILED"));
        QTRY_VERIFY(login.done());
        QCOMPARE(login.failureCode(), QStringLiteral("DEVICE_AUTH_CANCELLED"));
    }

    void concurrentSignOutsShareOne() {
        signIn();
        test::TaskOutcome<LogoutOutcome> first(m_client->logout());
        QVERIFY(m_client->logoutInProgress());
        QCOMPARE(failureCode([&] {
                     test::awaitTask(m_client->passwordLogin(QStringLiteral("a"), QStringLiteral("b")));
                 }),
                 QStringLiteral("AUTH_LOGOUT_IN_PROGRESS"));
        const LogoutOutcome second = test::awaitTask(m_client->logout());
        QTRY_VERIFY(first.done());
        QVERIFY(first.value().revoked && second.revoked);
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), 1);
        QVERIFY(!m_client->logoutInProgress());
    }

    void exchangeSharesOneRequestPerCode() {
        routeDeviceStart();
        int exchanges = 0;
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [&exchanges](const Request &) {
            ++exchanges;
            return exchanges == 1
                       ? jsonAnswer(202, {})
                       : jsonAnswer(200, tokens(QStringLiteral("access-d"), QStringLiteral("refresh-d")));
        });
        const DeviceFlow flow = test::awaitTask(m_client->startLogin(QStringLiteral("account")));
        QCOMPARE(flow.deviceCode, QStringLiteral("device-1"));
        QCOMPARE(test::awaitTask(m_client->exchange(flow.deviceCode)).status,
                 QStringLiteral("authorization_pending"));

        test::TaskOutcome<ExchangeResult> loop(m_client->exchange(flow.deviceCode));
        const ExchangeResult button = test::awaitTask(m_client->exchange(flow.deviceCode));
        QTRY_VERIFY(loop.done());
        QVERIFY(button.isApproved() && loop.value().isApproved());
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 2);

        // The approval is answered again without asking the server, which
        // would refuse a code it already redeemed.
        QVERIFY(test::awaitTask(m_client->exchange(flow.deviceCode)).isApproved());
        QVERIFY(test::awaitTask(m_client->exchange(flow.deviceCode)).isApproved());
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 2);
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-d"));
    }

    void cancellingAfterApprovalSignsOutAgain() {
        routeDeviceStart();
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-d"), QStringLiteral("refresh-d")));
        });
        AbortController attempt;
        const DeviceFlow flow =
            test::awaitTask(m_client->startLogin(QStringLiteral("account"), attempt.signal()));
        QVERIFY(test::awaitTask(m_client->exchange(flow.deviceCode, attempt.signal())).isApproved());
        QCOMPARE(m_vault->stored, QStringLiteral("refresh-d"));

        attempt.abort();
        test::awaitTask(m_client->cancelDeviceLogin(attempt.signal()));
        QCOMPARE(m_server->lastRequestTo("/api/v1/auth/logout").header("Authorization"),
                 QByteArray("Bearer access-d"));
        QVERIFY(!m_vault->stored);
        QVERIFY(!test::awaitTask(m_client->getAccessToken()));
    }

    void cancellingWithoutApprovalKeepsTheSession() {
        signIn();
        AbortController unrelated;
        unrelated.abort();
        test::awaitTask(m_client->cancelDeviceLogin(unrelated.signal()));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/logout"), 0);
        QCOMPARE(test::awaitTask(m_client->getAccessToken()), QStringLiteral("access-p"));
    }

    void newerAttemptCancelsOlderCodes() {
        routeDeviceStart();
        const DeviceFlow older = test::awaitTask(m_client->startLogin(QStringLiteral("account")));
        test::awaitTask(m_client->startLogin(QStringLiteral("google")));
        QCOMPARE(failureCode([&] { test::awaitTask(m_client->exchange(older.deviceCode)); }),
                 QStringLiteral("DEVICE_AUTH_CANCELLED"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 0);
        QCOMPARE(m_server->lastRequestTo("/api/v1/auth/device/start").path(),
                 QStringLiteral("/api/v1/auth/device/start"));
    }

    void issuedCodesAreCapped() {
        routeDeviceStart();
        for (int i = 0; i < AuthClient::maxDeviceCodes + 1; ++i)
            test::awaitTask(m_client->startLogin(QStringLiteral("account")));
        QCOMPARE(m_client->deviceCodeCount(), AuthClient::maxDeviceCodes);
        QVERIFY(!m_client->knowsDeviceCode(QStringLiteral("device-1")));
        QVERIFY(m_client->knowsDeviceCode(QStringLiteral("device-2")));
        QVERIFY(m_client->knowsDeviceCode(QStringLiteral("device-101")));
    }

    void perRunStoreKeepsTheTokenUnderItsKey() {
        SessionStore store;
        SessionRefreshTokenStore tokens(store);
        test::awaitTask(tokens.setRefreshToken(QStringLiteral("refresh-s")));
        QCOMPARE(store.item(QStringLiteral("quolm_client_refresh")), QStringLiteral("refresh-s"));
        QCOMPARE(test::awaitTask(tokens.getRefreshToken()), QStringLiteral("refresh-s"));
        test::awaitTask(tokens.clearRefreshToken());
        QVERIFY(!store.item(QStringLiteral("quolm_client_refresh")));
        QVERIFY(!test::awaitTask(tokens.getRefreshToken()));
    }

private:
    // Any request the client sent before this one has reached the server
    // once this answer is back.
    void roundTrip() {
        m_server->route(QStringLiteral("/ping"), [](const Request &) { return jsonAnswer(200, {}); });
        RequestOptions options;
        test::awaitTask(m_api->plainRequest(QStringLiteral("/ping"), options));
    }

    void routeDeviceStart() {
        auto started = std::make_shared<int>(0);
        m_server->route(QStringLiteral("/api/v1/auth/device/start"), [started](const Request &) {
            ++*started;
            return jsonAnswer(200, {{QStringLiteral("deviceCode"), QStringLiteral("device-%1").arg(*started)},
                                    {QStringLiteral("userCode"), QStringLiteral("ABCD-EFGH")},
                                    {QStringLiteral("verificationUriComplete"),
                                     QStringLiteral("https://example.com/device")},
                                    {QStringLiteral("expiresInSeconds"), 600},
                                    {QStringLiteral("intervalSeconds"), 5}});
        });
    }

    void signIn() {
        m_server->route(QStringLiteral("/api/v1/auth/password"), [](const Request &) {
            return jsonAnswer(200, tokens(QStringLiteral("access-p"), QStringLiteral("refresh-p")));
        });
        test::awaitTask(m_client->passwordLogin(QStringLiteral("ann"), QStringLiteral("secret")));
    }

    SessionStore m_sessionStore;
    std::unique_ptr<test::RoutedApiServer> m_server;
    std::unique_ptr<CoreApi> m_api;
    std::unique_ptr<VaultChannel> m_vault;
    std::unique_ptr<HostBridge> m_bridge;
    std::unique_ptr<VaultRefreshTokenStore> m_vaultStore;
    std::unique_ptr<test::ManualClock> m_clock;
    std::unique_ptr<AuthClient> m_client;
};

QTEST_GUILESS_MAIN(AuthClientTest)
#include "tst_authclient.moc"
