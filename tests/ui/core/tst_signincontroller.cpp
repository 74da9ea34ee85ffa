#include "DevServerHarness.h"
#include "support/ManualClock.h"
#include "support/ScriptedHttpServer.h"
#include "ui/core/ClientConfig.h"
#include "ui/core/CoreApi.h"
#include "ui/core/HostBridge.h"
#include "ui/core/HttpClient.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionManager.h"
#include "ui/core/SessionRefreshTokenStore.h"
#include "ui/core/SessionStore.h"
#include "ui/core/SignInController.h"
#include "ui/core/SignInForms.h"
#include "ui/core/SignInScreen.h"
#include "ui/core/i18n/CurrentLanguage.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Phase = SignInController::Phase;

namespace {

const QString refreshKey = QStringLiteral("quolm_client_refresh");

// A token store whose clear can be made to fail, as a locked vault does.
class BreakableTokenStore final : public RefreshTokenStore {
public:
    explicit BreakableTokenStore(SessionStore &store)
        : m_inner(store) {}
    bool clearFails = false;
    QCoro::Task<std::optional<QString>> getRefreshToken() override { return m_inner.getRefreshToken(); }
    QCoro::Task<> setRefreshToken(QString token) override {
        return m_inner.setRefreshToken(std::move(token));
    }
    QCoro::Task<> clearRefreshToken() override {
        if (clearFails)
            return fail();
        return m_inner.clearRefreshToken();
    }

private:
    static QCoro::Task<> fail() {
        throw Failure(QStringLiteral("VAULT_LOCKED"));
        co_return;
    }
    SessionRefreshTokenStore m_inner;
};

// What the shell owns for sign-in: the session over a shared token store and
// the screen the controller drives.
struct Shell {
    std::unique_ptr<CoreApi> api;
    HostBridge bridge{nullptr, QStringLiteral("main")};
    test::ManualClock clock;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<SignInScreen> screen;
    std::unique_ptr<SignInController> controller;

    Shell(const QUrl &base, SessionStore &store, RefreshTokenStore &tokens, CurrentLanguage &language) {
        ClientConfig config;
        config.coreApiBase = base.toString();
        api = CoreApi::create(config, store);
        session = std::make_unique<SessionManager>(*api, tokens, bridge, clock, true);
        session->setMinimumPollInterval(std::chrono::milliseconds(0));
        api->setTokenProvider([this] { return session->restoreToken(); });
        screen = std::make_unique<SignInScreen>(language, clock, QStringLiteral("quolm.test"));
        controller = std::make_unique<SignInController>(*api, *session, *screen);
    }
};

} // namespace

class SignInControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
        m_store.removeItem(refreshKey);
        m_language.start();
        m_language.change(QStringLiteral("en"));
    }
    void cleanup() { m_harness.reset(); }

    void passwordRestoreAndSignOut() {
        BreakableTokenStore tokens(m_store);
        Shell first(m_harness.baseUrl(), m_store, tokens, m_language);
        QSignalSpy firstIn(first.controller.get(), &SignInController::signedIn);
        first.controller->start();
        QTRY_COMPARE(first.controller->phase(), Phase::SignedOut);
        QCOMPARE(first.controller->errorCode(), QString());

        Q_EMIT first.screen->passwordSubmitted(QStringLiteral("demo@quolm.test"),
                                               QStringLiteral("demo-password"));
        QTRY_COMPARE(first.controller->phase(), Phase::SignedIn);
        QCOMPARE(firstIn.size(), 1);
        QCOMPARE(firstIn.first().first().toJsonObject().value(QLatin1String("email")).toString(),
                 QStringLiteral("demo@quolm.test"));
        QVERIFY(m_store.item(refreshKey));

        Shell second(m_harness.baseUrl(), m_store, tokens, m_language);
        QSignalSpy secondIn(second.controller.get(), &SignInController::signedIn);
        QSignalSpy secondOut(second.controller.get(), &SignInController::signedOut);
        second.controller->start();
        QCOMPARE(second.screen->state(), SignInState::Restoring);
        QTRY_COMPARE(second.controller->phase(), Phase::SignedIn);
        QCOMPARE(secondIn.size(), 1);

        const QString refreshToken = m_store.item(refreshKey).value_or(QString());
        QVERIFY(!refreshToken.isEmpty());
        second.controller->signOut();
        QCOMPARE(second.screen->state(), SignInState::SigningOut);
        QTRY_COMPARE(second.controller->phase(), Phase::SignedOut);
        QCOMPARE(secondOut.size(), 1);
        QCOMPARE(second.controller->signOutNotice(), QStringLiteral("account.loggedOut"));
        QVERIFY(!second.controller->signOutRetry());
        QVERIFY(!m_store.item(refreshKey));

        const auto refused =
            m_harness.send("POST", QStringLiteral("/api/v1/auth/refresh"),
                           QJsonDocument(QJsonObject{{"refreshToken", refreshToken}}).toJson());
        QVERIFY(refused.finished);
        QCOMPARE(refused.status, 401);
    }

    void signOutNotices_data() {
        QTest::addColumn<bool>("clearFails");
        QTest::addColumn<bool>("serverGone");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("retry");
        QTest::newRow("vault keeps the token")
            << true << false << QStringLiteral("account.logoutLocalFailed") << true;
        QTest::newRow("revocation unanswered")
            << false << true << QStringLiteral("account.logoutUnconfirmed") << false;
    }

    void signOutNotices() {
        QFETCH(bool, clearFails);
        QFETCH(bool, serverGone);
        QFETCH(QString, notice);
        QFETCH(bool, retry);
        BreakableTokenStore tokens(m_store);
        Shell shell(m_harness.baseUrl(), m_store, tokens, m_language);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        Q_EMIT shell.screen->passwordSubmitted(QStringLiteral("demo@quolm.test"),
                                               QStringLiteral("demo-password"));
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedIn);

        tokens.clearFails = clearFails;
        if (serverGone)
            m_harness.reset();
        shell.controller->signOut();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        QCOMPARE(shell.controller->signOutNotice(), notice);
        QCOMPARE(shell.controller->signOutRetry(), retry);
        // While a sign-out waits for its retry no new sign-in may begin.
        Q_EMIT shell.screen->websiteAuthorizationRequested();
        QCOMPARE(shell.controller->phase(), retry ? Phase::SignedOut : Phase::SigningIn);
        // Without a server the attempt ends at once, with its failure on the screen.
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        QCOMPARE(shell.controller->errorCode().isEmpty(), retry);
    }

    void websiteAuthorization() {
        BreakableTokenStore tokens(m_store);
        Shell shell(m_harness.baseUrl(), m_store, tokens, m_language);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        Q_EMIT shell.screen->websiteAuthorizationRequested();
        QCOMPARE(shell.screen->state(), SignInState::SigningIn);
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedIn);
        QVERIFY(m_store.item(refreshKey));
    }

    void sessionRunningOut() {
        BreakableTokenStore tokens(m_store);
        Shell shell(m_harness.baseUrl(), m_store, tokens, m_language);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        Q_EMIT shell.screen->passwordSubmitted(QStringLiteral("demo@quolm.test"),
                                               QStringLiteral("demo-password"));
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedIn);
        QSignalSpy out(shell.controller.get(), &SignInController::signedOut);
        const quint64 generation = shell.api->sessionGeneration();

        shell.api->raiseAuthRequired();
        QCOMPARE(shell.controller->phase(), Phase::SignedOut);
        QCOMPARE(shell.controller->errorCode(), QStringLiteral("SESSION_EXPIRED"));
        QCOMPARE(out.size(), 1);
        QVERIFY(shell.api->sessionGeneration() > generation);
        // The tokens stay: the shell only shows sign-in again.
        QVERIFY(m_store.item(refreshKey));
    }

    void unreachableMethodsWinOverAStoredSession() {
        BreakableTokenStore tokens(m_store);
        m_store.setItem(refreshKey, QStringLiteral("a-stored-refresh-token-of-some-length"));
        const QUrl base = m_harness.baseUrl();
        m_harness.reset();
        Shell shell(base, m_store, tokens, m_language);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        QVERIFY(!shell.controller->errorCode().isEmpty());
    }

    void silentMethodsEndTheRestoreAtTheLimit() {
        test::ScriptedHttpServer silent;
        QVERIFY(silent.listen());
        silent.setHandler([](const test::ScriptedHttpServer::Request &) {
            test::ScriptedHttpServer::Answer answer;
            answer.silent = true;
            return answer;
        });
        SessionRefreshTokenStore tokens(m_store);
        Shell shell(silent.baseUrl(), m_store, tokens, m_language);
        HttpClient::Limits limits;
        limits.requestTimeout = std::chrono::milliseconds(50);
        shell.api->http().setLimits(limits);
        shell.controller->start();
        QCOMPARE(shell.controller->phase(), Phase::Restoring);
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        QCOMPARE(shell.controller->errorCode(), QStringLiteral("REQUEST_TIMEOUT"));
        QCOMPARE(silent.requests().size(), 1);
        QCOMPARE(silent.requests().first().path(), QStringLiteral("/api/v1/auth/providers"));
    }

private:
    test::DevServerHarness m_harness;
    SessionStore m_store;
    QTemporaryDir m_dir;
    Preferences m_preferences{m_dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage m_language{m_preferences};
};

QTEST_MAIN(SignInControllerTest)
#include "tst_signincontroller.moc"
