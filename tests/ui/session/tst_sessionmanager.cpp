#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/ManualClock.h"
#include "support/RoutedApiServer.h"
#include "support/TaskOutcome.h"
#include "support/TestAnswers.h"
#include "ui/core/HostBridge.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionRefreshTokenStore.h"

#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;
using test::failureCode;
using test::jsonAnswer;

namespace {

Answer approved() {
    return jsonAnswer(200, {{QStringLiteral("accessToken"), QStringLiteral("access-d")},
                            {QStringLiteral("refreshToken"), QStringLiteral("refresh-d")},
                            {QStringLiteral("accessExpiresInSeconds"), 900},
                            {QStringLiteral("user"), QJsonObject{}}});
}

} // namespace

class SessionManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<test::RoutedApiServer>();
        QVERIFY(m_server->listen());
        ClientConfig config;
        config.coreApiBase = m_server->baseUrl().toString();
        m_api = CoreApi::create(config, m_sessionStore);
        m_tokens = std::make_unique<SessionRefreshTokenStore>(m_sessionStore);
        m_bridge = std::make_unique<HostBridge>(nullptr, QStringLiteral("main"));
        m_clock = std::make_unique<test::ManualClock>();
        m_opened.clear();
        m_server->route(QStringLiteral("/api/v1/auth/device/start"), [](const Request &) {
            return jsonAnswer(
                200, {{QStringLiteral("deviceCode"), QStringLiteral("device-1")},
                      {QStringLiteral("userCode"), QStringLiteral("ABCD-EFGH")},
                      {QStringLiteral("verificationUriComplete"), QStringLiteral("https://example.com/d")},
                      {QStringLiteral("expiresInSeconds"), 600},
                      {QStringLiteral("intervalSeconds"), 0}});
        });
        m_server->route(QStringLiteral("/api/v1/auth/logout"), [](const Request &) {
            return jsonAnswer(200, {{QStringLiteral("revoked"), true}});
        });
    }

    void cleanup() {
        m_session.reset();
        m_api.reset();
        m_sessionStore.removeItem(QStringLiteral("quolm_client_refresh"));
    }

    void theFactoryPicksTheDevelopmentProfileForLoopback() {
        const auto session = SessionManager::create(*m_api, *m_tokens, *m_bridge, *m_clock);
        QVERIFY(session->developmentProfile());
    }

    void pollsUntilTheWebsiteApproves() {
        makeSession(false);
        int polls = 0;
        m_server->route(QStringLiteral("/api/v1/auth/device/token"),
                        [&polls](const Request &) { return ++polls < 3 ? jsonAnswer(202, {}) : approved(); });
        QList<DeviceFlow> flows;
        const QString token = test::awaitTask(m_session->beginLogin(
            QStringLiteral("google"), [&flows](const DeviceFlow &flow) { flows.append(flow); }));
        QCOMPARE(token, QStringLiteral("access-d"));
        QCOMPARE(flows.size(), 1);
        QCOMPARE(flows.first().userCode, QStringLiteral("ABCD-EFGH"));
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/d"))});
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 3);
        QVERIFY(!m_session->loginRunning());
        QCOMPARE(test::awaitTask(m_session->restoreToken()), QStringLiteral("access-d"));
    }

    void theDeadlineEndsTheAttempt() {
        makeSession(false);
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [this](const Request &) {
            m_clock->advance(400'000);
            return jsonAnswer(202, {});
        });
        QCOMPARE(failureCode([&] { test::awaitTask(m_session->beginLogin()); }),
                 QStringLiteral("DEVICE_AUTH_EXPIRED"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 2);
    }

    void deviceFlowLifetime_data() {
        QTest::addColumn<QJsonValue>("expiresInSeconds");
        QTest::addColumn<int>("exchanges");
        // Every exchange moves the clock by 1000 s.
        QTest::newRow("an hour and a half, cut to one") << QJsonValue(5400) << 4;
        QTest::newRow("past any clock") << QJsonValue(1e300) << 4;
        QTest::newRow("half an hour") << QJsonValue(1800) << 2;
        QTest::newRow("negative") << QJsonValue(-600) << 0;
        QTest::newRow("text") << QJsonValue(QStringLiteral("600")) << 0;
    }
    void deviceFlowLifetime() {
        QFETCH(QJsonValue, expiresInSeconds);
        QFETCH(int, exchanges);
        makeSession(false);
        m_server->route(QStringLiteral("/api/v1/auth/device/start"), [expiresInSeconds](const Request &) {
            return jsonAnswer(
                200, {{QStringLiteral("deviceCode"), QStringLiteral("device-1")},
                      {QStringLiteral("userCode"), QStringLiteral("ABCD-EFGH")},
                      {QStringLiteral("verificationUriComplete"), QStringLiteral("https://example.com/d")},
                      {QStringLiteral("expiresInSeconds"), expiresInSeconds},
                      {QStringLiteral("intervalSeconds"), 0}});
        });
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [this](const Request &) {
            m_clock->advance(1'000'000);
            return jsonAnswer(202, {});
        });
        QCOMPARE(failureCode([&] { test::awaitTask(m_session->beginLogin()); }),
                 QStringLiteral("DEVICE_AUTH_EXPIRED"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), exchanges);
    }

    void aSecondLoginJoinsTheFirst() {
        makeSession(false);
        int polls = 0;
        m_server->route(QStringLiteral("/api/v1/auth/device/token"),
                        [&polls](const Request &) { return ++polls < 2 ? jsonAnswer(202, {}) : approved(); });
        test::TaskOutcome<QString> first(m_session->beginLogin(QStringLiteral("account")));
        const QString second = test::awaitTask(m_session->beginLogin(QStringLiteral("google")));
        QTRY_VERIFY(first.done());
        QCOMPARE(first.value(), second);
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/start"), 1);
    }

    void pollPeriod_data() {
        QTest::addColumn<QJsonValue>("intervalSeconds");
        QTest::addColumn<int>("floorMs"); // 0 keeps the production floor
        QTest::addColumn<int>("periodMs");
        QTest::newRow("no interval, production floor") << QJsonValue(0) << 0 << 1000;
        QTest::newRow("half a second, production floor") << QJsonValue(0.5) << 0 << 1000;
        QTest::newRow("longer interval wins over the floor") << QJsonValue(3) << 0 << 3000;
        QTest::newRow("no interval, shortened floor") << QJsonValue(0) << 5 << 5;
        QTest::newRow("interval wins over a shortened floor") << QJsonValue(2) << 5 << 2000;
        QTest::newRow("past the cap") << QJsonValue(3600) << 0 << 60'000;
        QTest::newRow("past any timer") << QJsonValue(1e300) << 0 << 60'000;
        QTest::newRow("negative") << QJsonValue(-30) << 0 << 1000;
        QTest::newRow("text") << QJsonValue(QStringLiteral("3")) << 0 << 1000;
    }
    void pollPeriod() {
        QFETCH(QJsonValue, intervalSeconds);
        QFETCH(int, floorMs);
        QFETCH(int, periodMs);
        QCOMPARE(SessionManager::defaultMinimumPollInterval, 1000ms);
        m_session = std::make_unique<SessionManager>(*m_api, *m_tokens, *m_bridge, *m_clock, false);
        if (floorMs > 0)
            m_session->setMinimumPollInterval(std::chrono::milliseconds(floorMs));
        m_session->setPageOpener([](QUrl) -> QCoro::Task<> { co_return; });
        // The wait moves the manual clock by the period asked for, so the
        // poll times below are exactly what the loop chose.
        QList<std::chrono::milliseconds> waits;
        m_session->setPollWait([this, &waits](std::chrono::milliseconds delay, AbortSignal) -> QCoro::Task<> {
            waits.append(delay);
            m_clock->advance(delay.count());
            co_return;
        });
        m_server->route(QStringLiteral("/api/v1/auth/device/start"), [intervalSeconds](const Request &) {
            return jsonAnswer(
                200, {{QStringLiteral("deviceCode"), QStringLiteral("device-1")},
                      {QStringLiteral("userCode"), QStringLiteral("ABCD-EFGH")},
                      {QStringLiteral("verificationUriComplete"), QStringLiteral("https://example.com/d")},
                      {QStringLiteral("expiresInSeconds"), 600},
                      {QStringLiteral("intervalSeconds"), intervalSeconds}});
        });
        const qint64 started = m_clock->nowMs();
        QList<qint64> polledAt;
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [this, &polledAt](const Request &) {
            polledAt.append(m_clock->nowMs());
            return polledAt.size() < 4 ? jsonAnswer(202, {}) : approved();
        });

        QCOMPARE(test::awaitTask(m_session->beginLogin()), QStringLiteral("access-d"));
        QCOMPARE(waits, QList<std::chrono::milliseconds>(4, std::chrono::milliseconds(periodMs)));
        QCOMPARE(polledAt.size(), 4);
        qint64 previous = started;
        for (const qint64 at : polledAt) {
            QCOMPARE(at - previous, qint64(periodMs));
            previous = at;
        }
    }

    void theCheckButtonFinishesTheLoopWithoutASecondExchange() {
        makeSession(false);
        m_session->setMinimumPollInterval(200ms);
        m_server->route(QStringLiteral("/api/v1/auth/device/token"),
                        [](const Request &) { return approved(); });
        bool flowShown = false;
        test::TaskOutcome<QString> loop(m_session->beginLogin(
            QStringLiteral("account"), [&flowShown](const DeviceFlow &) { flowShown = true; }));
        QTRY_VERIFY(flowShown);
        QVERIFY(test::awaitTask(m_session->checkLogin()).isApproved());
        QTRY_VERIFY(loop.done());
        QCOMPARE(loop.value(), QStringLiteral("access-d"));
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/token"), 1);
    }

    // The attempt polls on without its page; opening it again says why not.
    void aPageThatDoesNotOpen() {
        makeSession(false);
        int opens = 0;
        m_session->setPageOpener([&opens](QUrl) -> QCoro::Task<> {
            ++opens;
            throw Failure(QStringLiteral("BROWSER_OPEN_FAILED"));
            co_return;
        });
        int polls = 0;
        m_server->route(QStringLiteral("/api/v1/auth/device/token"),
                        [&polls](const Request &) { return ++polls < 2 ? jsonAnswer(202, {}) : approved(); });
        QCOMPARE(test::awaitTask(m_session->beginLogin()), QStringLiteral("access-d"));
        QCOMPARE(opens, 1);
        QCOMPARE(polls, 2);
        QCOMPARE(failureCode([&] {
                     test::awaitTask(
                         m_session->openVerificationPage(QUrl(QStringLiteral("https://example.com/d"))));
                 }),
                 QStringLiteral("BROWSER_OPEN_FAILED"));
        QCOMPARE(opens, 2);
    }

    void checkingWithoutAFlowIsRefused() {
        makeSession(false);
        QCOMPARE(failureCode([&] { test::awaitTask(m_session->checkLogin()); }),
                 QStringLiteral("DEVICE_AUTH_NOT_STARTED"));
    }

    void cancellingStopsThePolling() {
        makeSession(false);
        m_server->route(QStringLiteral("/api/v1/auth/device/token"),
                        [](const Request &) { return jsonAnswer(202, {}); });
        test::TaskOutcome<QString> loop(m_session->beginLogin());
        QTRY_VERIFY(m_server->requestsTo("/api/v1/auth/device/token") >= 1);
        test::awaitTask(m_session->cancelLogin());
        QTRY_VERIFY(loop.done());
        QCOMPARE(loop.failureCode(), QStringLiteral("DEVICE_AUTH_CANCELLED"));
        QVERIFY(!test::awaitTask(m_session->restoreToken()));
    }

    void developmentProfile_data() {
        QTest::addColumn<int>("exchangeStatus");
        QTest::addColumn<QString>("failure");
        QTest::newRow("approved") << 200 << QString();
        QTest::newRow("still pending") << 202 << QStringLiteral("DEV_DEVICE_EXCHANGE_NOT_APPROVED");
    }
    void developmentProfile() {
        QFETCH(int, exchangeStatus);
        QFETCH(QString, failure);
        makeSession(true);
        m_server->route(QStringLiteral("/api/v1/auth/device/dev-approve"),
                        [](const Request &) { return jsonAnswer(200, {}); });
        m_server->route(QStringLiteral("/api/v1/auth/device/token"), [exchangeStatus](const Request &) {
            return exchangeStatus == 200 ? approved() : jsonAnswer(202, {});
        });
        QCOMPARE(failureCode([&] { test::awaitTask(m_session->beginLogin()); }), failure);
        QCOMPARE(m_server->requestsTo("/api/v1/auth/device/dev-approve"), 1);
        QVERIFY(m_opened.isEmpty());
    }

private:
    void makeSession(bool developmentProfile) {
        m_session =
            std::make_unique<SessionManager>(*m_api, *m_tokens, *m_bridge, *m_clock, developmentProfile);
        m_session->setMinimumPollInterval(1ms);
        m_session->setPageOpener([this](QUrl url) -> QCoro::Task<> {
            m_opened.append(url);
            co_return;
        });
    }

    SessionStore m_sessionStore;
    std::unique_ptr<test::RoutedApiServer> m_server;
    std::unique_ptr<CoreApi> m_api;
    std::unique_ptr<SessionRefreshTokenStore> m_tokens;
    std::unique_ptr<HostBridge> m_bridge;
    std::unique_ptr<test::ManualClock> m_clock;
    std::unique_ptr<SessionManager> m_session;
    QList<QUrl> m_opened;
};

QTEST_GUILESS_MAIN(SessionManagerTest)
#include "tst_sessionmanager.moc"
