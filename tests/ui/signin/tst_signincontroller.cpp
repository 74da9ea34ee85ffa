#include "DevServerHarness.h"
#include "async/AbortController.h"
#include "async/SleepFor.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/HostConfig.h"
#include "host/LinkCommands.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlLauncher.h"
#include "support/RoutedApiServer.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestAnswers.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/session/SessionManager.h"
#include "ui/session/SessionRefreshTokenStore.h"
#include "ui/signin/SignInController.h"
#include "ui/signin/SignInRecoveryPanel.h"
#include "ui/signin/SignInScreen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Phase = SignInController::Phase;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;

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
// the screen the controller drives. The development profile approves every
// website sign-in at once; without it the attempt polls until cancelled and
// opens its page through the Host when one is given.
struct Shell {
    std::unique_ptr<CoreApi> api;
    HostBridge bridge;
    test::ManualClock clock;
    std::unique_ptr<SessionManager> session;
    std::unique_ptr<SignInScreen> screen;
    std::unique_ptr<SignInController> controller;

    Shell(const QUrl &base, SessionStore &store, RefreshTokenStore &tokens, CurrentLanguage &language,
          bool developmentProfile = true, HostChannel *host = nullptr)
        : bridge(host, QStringLiteral("main")) {
        ClientConfig config;
        config.coreApiBase = base.toString();
        api = CoreApi::create(config, store);
        session = std::make_unique<SessionManager>(*api, tokens, bridge, clock, developmentProfile);
        session->setMinimumPollInterval(std::chrono::milliseconds(0));
        if (!developmentProfile) {
            // Polls wait until the attempt ends: the person at the screen
            // decides what happens next.
            session->setPollWait([](std::chrono::milliseconds, AbortSignal signal) {
                return sleepFor(std::chrono::hours(1), signal);
            });
        }
        api->setTokenProvider([this] { return session->restoreToken(); });
        screen = std::make_unique<SignInScreen>(language, clock, QStringLiteral("quolm.test"));
        screen->resize(1280, 800);
        screen->show();
        controller = std::make_unique<SignInController>(*api, *session, *screen);
    }
    // As in the application, the session goes first: its shutdown ends the
    // flows still waiting, which must find the controller and screen alive.
    ~Shell() { session.reset(); }

    template <typename T> T *find(const char *name) const {
        auto *widget = screen->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    void click(const char *name) const { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // Starts signed out and signs in with the demo account's password.
    bool signInWithDemoPassword() {
        controller->start();
        if (!QTest::qWaitFor([this] { return controller->phase() == SignInController::Phase::SignedOut; }))
            return false;
        Q_EMIT screen->passwordSubmitted(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
        return QTest::qWaitFor([this] { return controller->phase() == SignInController::Phase::SignedIn; });
    }
};

// A core API whose password sign-in answers only when the test lets it: the
// token answer would sign in if anything still took it.
// A server that takes every request and never answers.
bool listenSilently(test::ScriptedHttpServer &server) {
    server.setHandler([](const test::ScriptedHttpServer::Request &) {
        test::ScriptedHttpServer::Answer answer;
        answer.silent = true;
        return answer;
    });
    return server.listen();
}

void serveHeldPasswordSignIn(test::RoutedApiServer &server) {
    server.route(QStringLiteral("/api/v1/auth/providers"), [](const Request &) {
        const QJsonObject account{{"method", "account"},
                                  {"available", true},
                                  {"bridgeVersion", "1"},
                                  {"websiteAuthorizationAvailable", true}};
        const QJsonObject google{{"method", "google"}, {"available", true}};
        return test::jsonAnswer(200, {{"methods", QJsonArray{account, google}}});
    });
    server.route(QStringLiteral("/api/v1/auth/password"), [](const Request &) {
        Answer answer = test::jsonAnswer(200, {{"accessToken", "access-late"},
                                               {"refreshToken", "refresh-late-refresh-late"},
                                               {"accessExpiresInSeconds", 900},
                                               {"user", QJsonObject{{"email", "demo@quolm.test"}}}});
        answer.held = true;
        return answer;
    });
    server.route(QStringLiteral("/api/v1/auth/device/start"), [](const Request &) {
        return test::jsonAnswer(
            200, {{"deviceCode", "device-1"},
                  {"userCode", "ABCD-EFGH"},
                  {"verificationUriComplete", "https://quolm.test/desktop-auth/?code=ABCD-EFGH"},
                  {"expiresInSeconds", 600},
                  {"intervalSeconds", 5}});
    });
    server.route(QStringLiteral("/api/v1/auth/device/token"), [](const Request &) {
        return test::jsonAnswer(202, {{"status", "authorization_pending"}});
    });
}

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
        QVERIFY(shell.signInWithDemoPassword());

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

    // What the sign-out lets finish (the voice room being left) starts with
    // it and is awaited after the logout, for at most the limit; however it
    // ends, the sign-out ends.
    void signOutWaitsForItsWorkWithinALimit_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("endsFirst");
        QTest::newRow("finishes") << "finishes" << true;
        QTest::newRow("fails") << "fails" << true;
        QTest::newRow("never ends") << "hangs" << false;
    }

    void signOutWaitsForItsWorkWithinALimit() {
        QFETCH(QString, work);
        QFETCH(bool, endsFirst);
        BreakableTokenStore tokens(m_store);
        Shell shell(m_harness.baseUrl(), m_store, tokens, m_language);
        QVERIFY(shell.signInWithDemoPassword());
        shell.controller->signOutWaitLimit = std::chrono::milliseconds(400);
        AbortController hold;
        bool started = false;
        bool ended = false;
        shell.controller->setSignOutWait([&]() -> QCoro::Task<> {
            started = true;
            if (work == QLatin1String("hangs")) {
                auto forever = sleepFor(std::chrono::hours(1), hold.signal());
                co_await std::move(forever);
            } else {
                auto moment = sleepFor(std::chrono::milliseconds(150));
                co_await std::move(moment);
                ended = true;
                if (work == QLatin1String("fails"))
                    throw Failure(QStringLiteral("VOICE_TRANSPORT_FAILED"));
            }
        });
        QElapsedTimer clock;
        clock.start();
        shell.controller->signOut();
        // It began with the sign-out, not after the logout.
        QVERIFY(started);
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        QCOMPARE(ended, endsFirst);
        if (endsFirst)
            QVERIFY(clock.elapsed() >= 150);
        else
            QVERIFY(clock.elapsed() >= 400);
        QCOMPARE(shell.controller->signOutNotice(), QStringLiteral("account.loggedOut"));
        hold.abort();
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
        QVERIFY(shell.signInWithDemoPassword());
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
        QVERIFY(listenSilently(silent));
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

    // The methods come through the core API, which ends their request only
    // when it closes, after the controller and the screen are gone: the
    // start still waiting for them must end without reaching either.
    void closingWhileTheMethodsLoadEndsCleanly() {
        test::ScriptedHttpServer silent;
        QVERIFY(listenSilently(silent));
        SessionRefreshTokenStore tokens(m_store);
        auto shell = std::make_unique<Shell>(silent.baseUrl(), m_store, tokens, m_language);
        shell->controller->start();
        QTRY_COMPARE(silent.requests().size(), 1);
        QCOMPARE(shell->controller->phase(), Phase::Restoring);
        shell.reset();
        QCoreApplication::processEvents();
    }

    // Whatever overtakes a running password sign-in ends it at once: a
    // website or Google sign-in the person then backs out of, or the session
    // running out. The form is usable the moment the screen shows it again,
    // not only once the overtaken answer finally arrives, and that late
    // answer signs nobody in.
    void overtakenSubmissionFreesTheForm_data() {
        QTest::addColumn<QByteArray>("overtakenBy");
        QTest::newRow("website sign-in, then back") << QByteArray("signInWebsite");
        QTest::newRow("google sign-in, then back") << QByteArray("signInGoogle");
        QTest::newRow("session ran out") << QByteArray();
    }
    void overtakenSubmissionFreesTheForm() {
        QFETCH(QByteArray, overtakenBy);
        test::RoutedApiServer server;
        QVERIFY(server.listen());
        serveHeldPasswordSignIn(server);
        SessionRefreshTokenStore tokens(m_store);
        Shell shell(server.baseUrl(), m_store, tokens, m_language, false);
        QList<QUrl> opened;
        shell.session->setPageOpener([&opened](QUrl url) -> QCoro::Task<> {
            opened.append(url);
            co_return;
        });
        QSignalSpy signedIn(shell.controller.get(), &SignInController::signedIn);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);

        auto *account = shell.find<QLineEdit>("signInAccount");
        auto *password = shell.find<QLineEdit>("signInPassword");
        auto *submit = shell.find<QPushButton>("signInSubmit");
        QTRY_VERIFY(account->isEnabled());
        account->setText(QStringLiteral("demo@quolm.test"));
        password->setText(QStringLiteral("demo-password"));
        shell.click("signInSubmit");
        QVERIFY(shell.controller->view().password.submitting);
        QCOMPARE(submit->text(), QStringLiteral("Signing in…"));
        QVERIFY(!account->isEnabled());
        QTRY_COMPARE(server.requestsTo(QStringLiteral("/api/v1/auth/password")), 1);

        if (overtakenBy.isEmpty()) {
            shell.api->raiseAuthRequired();
            QCOMPARE(shell.controller->errorCode(), QStringLiteral("SESSION_EXPIRED"));
        } else {
            shell.click(overtakenBy.constData());
            QCOMPARE(shell.controller->phase(), Phase::SigningIn);
            QCOMPARE(shell.screen->state(), SignInState::SigningIn);
            QTRY_COMPARE(opened.size(), 1);
            shell.click("signInBack");
            QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
        }
        const auto formIsFree = [&] {
            QVERIFY(!shell.controller->view().password.submitting);
            QVERIFY(account->isVisible());
            QCOMPARE(submit->text(), QStringLiteral("Sign in"));
            QVERIFY(submit->isEnabled());
            QVERIFY(account->isEnabled());
            QVERIFY(password->isEnabled());
            QCOMPARE(password->text(), QStringLiteral("demo-password"));
            // Overtaken, not refused: no failure text.
            QVERIFY(!shell.find<QLabel>("signInPasswordError")->isVisible());
            QCOMPARE(shell.controller->phase(), Phase::SignedOut);
            QCOMPARE(signedIn.size(), 0);
        };
        // The password answer is still held.
        formIsFree();
        if (QTest::currentTestFailed())
            return;

        server.releaseHeld();
        QTest::qWait(50);
        formIsFree();
        if (QTest::currentTestFailed())
            return;
        if (!overtakenBy.isEmpty()) {
            // A sign-in the person chose instead ends the password one in the
            // session too: its late tokens are not kept.
            QVERIFY(!m_store.item(refreshKey));
            QVERIFY(!test::awaitTask(shell.session->restoreToken()));
        }
    }

    // The recovery's "Reopen authorization page" goes through the Host's
    // open_auth_url; a browser that cannot be started is what the person
    // reads, and once it can the page opens.
    void reopeningThroughTheHost() {
        host::HostConfig config;
        config.websiteOrigin = config.coreApiOrigin = config.stagingCoreApiOrigin = m_harness.baseUrl();
        test::RecordingUrlLauncher launcher;
        launcher.failWith(QStringLiteral("xdg-open: No such file or directory"));
        host::CommandBus bus;
        host::registerLinkCommands(bus, config, &launcher);
        SessionRefreshTokenStore tokens(m_store);
        Shell shell(m_harness.baseUrl(), m_store, tokens, m_language, false, &bus);
        shell.controller->start();
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);

        shell.click("signInWebsite");
        // The page did not open at the start either; the attempt goes on.
        QTRY_VERIFY(shell.screen->findChild<SignInRecoveryPanel *>());
        QCOMPARE(shell.controller->phase(), Phase::SigningIn);
        auto *status = shell.find<QLabel>("signInRecoveryStatus");
        QCOMPARE(status->text(), QStringLiteral("10:00"));

        shell.click("signInReopen");
        QTRY_COMPARE(status->text(), QStringLiteral("Could not open your browser. Try again."));
        QVERIFY(launcher.opened().isEmpty());
        QVERIFY(shell.find<QPushButton>("signInReopen")->isEnabled());

        launcher.failWith({});
        shell.click("signInReopen");
        QTRY_COMPARE(launcher.opened().size(), 1);
        QVERIFY(launcher.opened().first().startsWith(m_harness.baseUrl().toString() +
                                                     QStringLiteral("/desktop-auth/?code=")));
        QTRY_COMPARE(status->text(), QStringLiteral("10:00"));

        shell.click("signInBack");
        QTRY_COMPARE(shell.controller->phase(), Phase::SignedOut);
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
