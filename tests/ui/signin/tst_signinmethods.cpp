#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/ScriptedHttpServer.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/signin/SignInMethodsClient.h"

#include <QJsonDocument>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Answer = test::ScriptedHttpServer::Answer;
using Request = test::ScriptedHttpServer::Request;

class SignInMethodsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("passwordUsable");
        QTest::addColumn<bool>("website");
        QTest::addColumn<bool>("google");

        QTest::newRow("both available")
            << 200
            << QByteArray(R"({"methods":[{"method":"account","available":true,"bridgeVersion":"2",)"
                          R"("websiteAuthorizationAvailable":true},{"method":"google","available":true}]})")
            << QString() << true << true << true;
        QTest::newRow("account server down, website off")
            << 200
            << QByteArray(R"({"methods":[{"method":"account","available":false,)"
                          R"("reason":"account_server_unavailable","websiteAuthorizationAvailable":false},)"
                          R"({"method":"google","available":false}]})")
            << QString() << false << false << false;
        QTest::newRow("available without bridge")
            << 200 << QByteArray(R"({"methods":[{"method":"account","available":true}]})") << QString()
            << false << true << false;
        QTest::newRow("no list") << 200 << QByteArray("{}") << QString() << false << true << false;
        QTest::newRow("server error") << 503 << QByteArray(R"({"error":"X"})")
                                      << QStringLiteral("AUTH_METHODS_UNAVAILABLE") << false << true << false;
        QTest::newRow("refused") << 400 << QByteArray("{}") << QStringLiteral("AUTH_METHODS_UNAVAILABLE")
                                 << false << true << false;
    }

    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFETCH(bool, passwordUsable);
        QFETCH(bool, website);
        QFETCH(bool, google);

        test::ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([&](const Request &) { return Answer{status, {}, body}; });
        SessionStore store;
        ClientConfig config;
        config.coreApiBase = server.baseUrl().toString();
        auto api = CoreApi::create(config, store);
        SignInMethodsClient client(*api);

        SignInMethods methods;
        QString code;
        try {
            auto load = client.load();
            methods = test::awaitTask(std::move(load));
        } catch (const Failure &error) {
            code = error.code();
        }
        QCOMPARE(code, failure);
        const bool usable =
            methods.account && methods.account->available && !methods.account->bridgeVersion.isEmpty();
        QCOMPARE(usable, passwordUsable);
        QCOMPARE(!methods.account || methods.account->websiteAuthorizationAvailable, website);
        QCOMPARE(methods.google && methods.google->available, google);

        QCOMPARE(server.requests().size(), 1);
        const Request &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path(), QStringLiteral("/api/v1/auth/providers"));
        QCOMPARE(request.query().queryItemValue(QStringLiteral("clientType")), QStringLiteral("gaming"));
        QVERIFY(!request.header("Authorization"));
    }

    void keepsTheReason() {
        const SignInMethods methods = SignInMethodsClient::parse(
            QJsonDocument::fromJson(
                R"({"methods":[{"method":"account","available":false,"reason":"account_server_unavailable"}]})")
                .object());
        QVERIFY(methods.account);
        QCOMPARE(methods.account->reason, QStringLiteral("account_server_unavailable"));
    }
};

QTEST_GUILESS_MAIN(SignInMethodsTest)
#include "tst_signinmethods.moc"
