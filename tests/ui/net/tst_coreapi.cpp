#include "async/SleepFor.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/ScriptedHttpServer.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using Answer = test::ScriptedHttpServer::Answer;
using Request = test::ScriptedHttpServer::Request;

namespace {

QCoro::Task<std::optional<QString>> tokenAfterAWait(std::optional<QString> token) {
    // A real provider may wait for a refresh before it answers.
    co_await sleepFor(1ms);
    co_return token;
}

CoreApi::TokenProvider providing(std::optional<QString> token) {
    return [token] { return tokenAfterAWait(token); };
}

int headerCount(const Request &request, const QByteArray &name) {
    return int(std::count_if(request.headers.cbegin(), request.headers.cend(), [&](const auto &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    }));
}

} // namespace

class CoreApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<test::ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_server->setHandler([](const Request &) { return Answer{200, {}, "{\"ok\":true}"}; });
        m_api = makeApi(m_server->baseUrl().toString());
        m_api->setTokenProvider(providing(QStringLiteral("access-1")));
        m_authRequired = std::make_unique<QSignalSpy>(m_api.get(), &CoreApi::authRequired);
    }

    void startRetiresThePerRunTokenKey() {
        SessionStore store;
        store.setItem(QStringLiteral("quolm_client_token"), QStringLiteral("stale-token"));
        store.setItem(QStringLiteral("quolm-gaming:other"), QStringLiteral("kept"));
        ClientConfig config;
        config.coreApiBase = QStringLiteral("https://api.example.com/");
        const auto api = CoreApi::create(config, store);
        QCOMPARE(api->apiBase().origin(), QStringLiteral("https://api.example.com"));
        QCOMPARE(api->socketOrigin(), QStringLiteral("wss://api.example.com"));
        QVERIFY(!store.item(QStringLiteral("quolm_client_token")));
        QCOMPARE(store.item(QStringLiteral("quolm-gaming:other")), QStringLiteral("kept"));
    }

    void badBaseStopsTheStart() {
        SessionStore store;
        ClientConfig config;
        config.coreApiBase = QStringLiteral("http://api.example.com");
        try {
            CoreApi::create(config, store);
            QFAIL("an http base on a public host must be refused");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("CORE_API_HTTPS_REQUIRED"));
        }
    }

    void setsAuthorizationAndContentType_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<std::optional<QByteArray>>("body");
        QTest::addColumn<HttpHeaders>("callerHeaders");
        QTest::addColumn<QByteArray>("contentType"); // empty: none sent
        QTest::newRow("GET without body")
            << QByteArray("GET") << std::optional<QByteArray>() << HttpHeaders{} << QByteArray();
        QTest::newRow("POST without body")
            << QByteArray("POST") << std::optional<QByteArray>() << HttpHeaders{} << QByteArray();
        QTest::newRow("body gets JSON")
            << QByteArray("POST") << std::optional<QByteArray>("{\"channel\":\"team\"}") << HttpHeaders{}
            << QByteArray("application/json");
        QTest::newRow("caller's content type kept")
            << QByteArray("PATCH") << std::optional<QByteArray>("{}")
            << HttpHeaders{{"content-type", "application/merge-patch+json"}}
            << QByteArray("application/merge-patch+json");
        QTest::newRow("caller's bearer replaced")
            << QByteArray("GET") << std::optional<QByteArray>()
            << HttpHeaders{{"authorization", "Bearer someone-else"}, {"Accept-Language", "en"}}
            << QByteArray();
    }
    void setsAuthorizationAndContentType() {
        QFETCH(QByteArray, method);
        QFETCH(std::optional<QByteArray>, body);
        QFETCH(HttpHeaders, callerHeaders);
        QFETCH(QByteArray, contentType);
        RequestOptions options;
        options.method = method;
        options.body = body;
        options.headers = callerHeaders;
        test::awaitTask(m_api->authorizedRequest(QStringLiteral("/api/v1/client/orders"), options));

        QCOMPARE(m_server->requests().size(), 1);
        const Request &request = m_server->requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, QByteArray("/api/v1/client/orders"));
        QCOMPARE(headerCount(request, "Authorization"), 1);
        QCOMPARE(*request.header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(request.header("Content-Type").value_or(QByteArray()), contentType);
        QCOMPARE(headerCount(request, "Content-Type"), contentType.isEmpty() ? 0 : 1);
        for (const auto &[name, value] : callerHeaders.entries()) {
            if (name.compare("authorization", Qt::CaseInsensitive) != 0)
                QCOMPARE(request.header(name).value_or(QByteArray()), value);
        }
    }

    void unauthorizedRaisesTheSignalOnceAndAnswers() {
        m_server->setHandler([](const Request &) {
            return Answer{401, {}, "{\"error\":\"AUTH_SESSION_EXPIRED\"}"};
        });
        const HttpResponse response =
            test::awaitTask(m_api->authorizedRequest(QStringLiteral("/api/v1/orders")));
        QCOMPARE(response.status, 401);
        QCOMPARE(response.json().value(QStringLiteral("error")).toString(),
                 QStringLiteral("AUTH_SESSION_EXPIRED"));
        QCOMPARE(m_authRequired->count(), 1);

        m_server->setHandler([](const Request &) { return Answer{403}; });
        QCOMPARE(test::awaitTask(m_api->authorizedRequest(QStringLiteral("/api/v1/orders"))).status, 403);
        QCOMPARE(m_authRequired->count(), 1);
    }

    void resetDuringTheRequestDropsTheAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << 200;
        QTest::newRow("unauthorized") << 401;
    }
    void resetDuringTheRequestDropsTheAnswer() {
        QFETCH(int, status);
        m_server->setHandler([&](const Request &) {
            m_api->advanceSessionGeneration();
            return Answer{status};
        });
        QCOMPARE(failureOf(QStringLiteral("/api/v1/orders")), QStringLiteral("AUTH_CONTEXT_CHANGED"));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_authRequired->count(), 0);
    }

    void resetWhileTheTokenIsObtainedSendsNothing() {
        m_api->setTokenProvider([api = m_api.get()]() -> QCoro::Task<std::optional<QString>> {
            co_await sleepFor(1ms);
            api->advanceSessionGeneration();
            co_return QStringLiteral("access-1");
        });
        QCOMPARE(failureOf(QStringLiteral("/api/v1/orders")), QStringLiteral("AUTH_CONTEXT_CHANGED"));
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(m_authRequired->count(), 0);
    }

    void withoutATokenNothingIsSent_data() {
        QTest::addColumn<bool>("hasProvider");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("nothing") << true << std::optional<QString>();
        QTest::newRow("empty token") << true << std::optional<QString>(QString());
        QTest::newRow("no provider yet") << false << std::optional<QString>();
    }
    void withoutATokenNothingIsSent() {
        QFETCH(bool, hasProvider);
        QFETCH(std::optional<QString>, token);
        m_api->setTokenProvider(hasProvider ? providing(token) : CoreApi::TokenProvider());
        QCOMPARE(failureOf(QStringLiteral("/api/v1/orders")), QStringLiteral("AUTH_REQUIRED"));
        QCOMPARE(m_authRequired->count(), 1);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void providerFailurePassesUnchanged() {
        m_api->setTokenProvider([]() -> QCoro::Task<std::optional<QString>> {
            co_await sleepFor(1ms);
            throw Failure(QStringLiteral("SESSION_SERVER_UNAVAILABLE"));
        });
        QCOMPARE(failureOf(QStringLiteral("/api/v1/orders")), QStringLiteral("SESSION_SERVER_UNAVAILABLE"));
        QCOMPARE(m_authRequired->count(), 0);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void foreignOriginGetsNoConnectionAndNoToken() {
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 0));
        QSignalSpy connections(&foreign, &QTcpServer::newConnection);
        // A path that turns the API base into credentials for another host.
        const QString smuggled = QStringLiteral("@127.0.0.1:%1/collect").arg(foreign.serverPort());
        QCOMPARE(failureOf(smuggled), QStringLiteral("ORIGIN_NOT_ALLOWED"));

        // A full round trip to the real server gives a stray connection time
        // to show up.
        test::awaitTask(m_api->authorizedRequest(QStringLiteral("/health")));
        QCOMPARE(connections.count(), 0);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void transportFailurePassesUnchanged() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString nobody = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        m_api = makeApi(nobody);
        m_api->setTokenProvider(providing(QStringLiteral("access-1")));
        QSignalSpy authRequired(m_api.get(), &CoreApi::authRequired);
        QCOMPARE(failureOf(QStringLiteral("/api/v1/orders")), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(authRequired.count(), 0);
    }

    void plainRequestCarriesNoToken() {
        m_server->setHandler([](const Request &) { return Answer{401}; });
        RequestOptions options;
        options.method = "POST";
        options.body = "{\"refreshToken\":\"r-1\"}";
        const HttpResponse response =
            test::awaitTask(m_api->plainRequest(QStringLiteral("/api/v1/auth/refresh"), options));
        QCOMPARE(response.status, 401);
        const Request &request = m_server->requests().first();
        QVERIFY(!request.header("Authorization"));
        QCOMPARE(request.header("Content-Type").value_or(QByteArray()), QByteArray("application/json"));
        // Whether a failed refresh ends the session is the session's call.
        QCOMPARE(m_authRequired->count(), 0);
    }

    void generationOnlyGrowsWhenAdvanced() {
        QCOMPARE(m_api->sessionGeneration(), 0u);
        test::awaitTask(m_api->authorizedRequest(QStringLiteral("/api/v1/orders")));
        QCOMPARE(m_api->sessionGeneration(), 0u);
        m_api->advanceSessionGeneration();
        QCOMPARE(m_api->sessionGeneration(), 1u);
    }

private:
    std::unique_ptr<CoreApi> makeApi(const QString &base) {
        ClientConfig config;
        config.coreApiBase = base;
        return CoreApi::create(config, m_store);
    }

    QString failureOf(const QString &path) {
        try {
            // Bounded, so a request that reaches a silent host fails the test
            // instead of stalling it.
            RequestOptions options;
            options.timeout = 5s;
            test::awaitTask(m_api->authorizedRequest(path, options));
        } catch (const Failure &failure) {
            return failure.code();
        }
        return QStringLiteral("no failure");
    }

    SessionStore m_store;
    std::unique_ptr<test::ScriptedHttpServer> m_server;
    std::unique_ptr<CoreApi> m_api;
    std::unique_ptr<QSignalSpy> m_authRequired;
};

Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(quolm::ui::HttpHeaders)

QTEST_GUILESS_MAIN(CoreApiTest)
#include "tst_coreapi.moc"
