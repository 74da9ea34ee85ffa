// A person signs in to the real client against the real stand-in services:
// typing on a real X server, the session kept in a real Secret Service, and
// every outcome read back from the services' record of what the client asked.

#include "harness/DesktopSession.h"
#include "harness/XdoTool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The development build's core API origin.
constexpr quint16 servicesPort = 8787;
const QString servicesOrigin = QStringLiteral("http://127.0.0.1:8787");
constexpr int stepMs = 30000;

struct Call {
    QString path;
    int status = 0;
    bool revoked = false;
};

} // namespace

class TestSignInEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // In order: each step starts from where the previous one left the client.
    void signInByTyping();
    void sessionSurvivesARestart();
    void signOutRevokesTheSession();

private:
    void startServices();
    void startClient();
    void closeClient();
    // The sign-in service's calls since the server started, oldest first.
    QList<Call> calls();
    // Waits until a call to path with that status shows up after the first
    // `after` calls; the index of the match, or -1 at the deadline.
    int waitForCall(const QString &path, int status, qsizetype after);
    static int indexOf(const QList<Call> &calls, const QString &path, int status, qsizetype after);

    void focusAndType(const QString &window, const QList<QStringList> &steps);

    quolm::test::DesktopSession m_desktop;
    QNetworkAccessManager m_network;
};

void TestSignInEndToEnd::initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run: the test types on a real X server");
    m_network.setProxy(QNetworkProxy::NoProxy);
    startServices();
}

void TestSignInEndToEnd::cleanupTestCase() {
    m_desktop.stop();
}

void TestSignInEndToEnd::startServices() {
    // Nothing the client or the keyring keeps may reach the real user's home.
    const QString problem = m_desktop.start(QStringLiteral(QUOLM_DEVSERVER_BINARY), servicesPort);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Google neither linked nor linkable: its button in the account view is
    // off, so the keyboard goes from the display name straight to "Sign out".
    QNetworkRequest request(QUrl(servicesOrigin + "/dev/account"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        m_network.post(request, QByteArrayLiteral(R"({"googleLinked":false,"bindingAvailable":false})")));
    QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, stepMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
}

void TestSignInEndToEnd::startClient() {
    const QString problem = m_desktop.startClient(QStringLiteral(QUOLM_CLIENT_BINARY));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSignInEndToEnd::closeClient() {
    const QString problem = m_desktop.closeClient();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QList<Call> TestSignInEndToEnd::calls() {
    std::unique_ptr<QNetworkReply> reply(
        m_network.get(QNetworkRequest(QUrl(servicesOrigin + "/dev/auth/calls"))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, stepMs))
        return {};
    QList<Call> result;
    const QJsonArray list =
        QJsonDocument::fromJson(reply->readAll()).object()[QLatin1String("calls")].toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject call = entry.toObject();
        result.append({call[QLatin1String("path")].toString(), call[QLatin1String("status")].toInt(),
                       call[QLatin1String("revoked")].toBool()});
    }
    return result;
}

int TestSignInEndToEnd::indexOf(const QList<Call> &calls, const QString &path, int status, qsizetype after) {
    for (qsizetype i = after; i < calls.size(); ++i) {
        if (calls[i].path == path && calls[i].status == status)
            return int(i);
    }
    return -1;
}

int TestSignInEndToEnd::waitForCall(const QString &path, int status, qsizetype after) {
    const QDeadlineTimer deadline(stepMs);
    while (!deadline.hasExpired()) {
        const int index = indexOf(calls(), path, status, after);
        if (index >= 0)
            return index;
        QTest::qWait(100);
    }
    return -1;
}

void TestSignInEndToEnd::focusAndType(const QString &window, const QList<QStringList> &steps) {
    const QString failed = quolm::test::XdoTool::focusAndType(window, steps);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestSignInEndToEnd::signInByTyping() {
    startClient();
    // The fields open once the sign-in methods have arrived.
    const int methods = waitForCall(QStringLiteral("/api/v1/auth/providers"), 200, 0);
    QVERIFY2(methods >= 0, "the client never loaded the sign-in methods");
    QTest::qWait(300);

    const QString delay = QStringLiteral("--delay");
    focusAndType(m_desktop.window(),
                 {
                     {QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("demo@quolm.test")},
                     {QStringLiteral("key"), QStringLiteral("Tab")},
                     {QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("demo-password")},
                     {QStringLiteral("key"), QStringLiteral("Return")},
                 });
    QVERIFY2(waitForCall(QStringLiteral("/api/v1/auth/password"), 200, methods) >= 0,
             "the typed sign-in never reached the services, or they refused it");
}

void TestSignInEndToEnd::sessionSurvivesARestart() {
    QVERIFY2(m_desktop.client().state() == QProcess::Running, "the signed-in client is gone");
    closeClient();

    const qsizetype before = calls().size();
    startClient();
    // Nobody types: the refresh token kept in the keyring brings the session back.
    const int restored = waitForCall(QStringLiteral("/api/v1/auth/refresh"), 200, before);
    QVERIFY2(restored >= 0, "the restarted client did not renew the stored session");
    QCOMPARE(indexOf(calls(), QStringLiteral("/api/v1/auth/password"), 200, before), -1);
}

void TestSignInEndToEnd::signOutRevokesTheSession() {
    QVERIFY2(m_desktop.client().state() == QProcess::Running, "the restored client is gone");
    const qsizetype before = calls().size();
    // Ctrl+8 opens the account view and puts the focus on its first control,
    // the display name; with the name unchanged and Google's button off, the
    // next control is "Sign out".
    QTest::qWait(300);
    focusAndType(m_desktop.window(), {{QStringLiteral("key"), QStringLiteral("ctrl+8")},
                                      {QStringLiteral("key"), QStringLiteral("Tab")},
                                      {QStringLiteral("key"), QStringLiteral("space")}});

    QString confirmation;
    const QDeadlineTimer deadline(stepMs);
    while (confirmation.isEmpty() && !deadline.hasExpired()) {
        // The dialog's title is not the window's, so it is found as the
        // client's other visible window.
        const QStringList windows = quolm::test::XdoTool::windowsOf(m_desktop.client().processId());
        for (const QString &window : windows) {
            if (window != m_desktop.window())
                confirmation = window;
        }
        if (confirmation.isEmpty())
            QTest::qWait(100);
    }
    QVERIFY2(!confirmation.isEmpty(), "no sign-out confirmation appeared");
    focusAndType(confirmation, {{QStringLiteral("key"), QStringLiteral("Return")}});

    const int logout = waitForCall(QStringLiteral("/api/v1/auth/logout"), 200, before);
    QVERIFY2(logout >= 0, "the client never told the services it signed out");
    QVERIFY(calls().at(logout).revoked);

    // The keyring no longer holds a session: the next start asks for a
    // sign-in instead of renewing one.
    closeClient();
    const qsizetype afterLogout = calls().size();
    startClient();
    QVERIFY(waitForCall(QStringLiteral("/api/v1/auth/providers"), 200, afterLogout) >= 0);
    QTest::qWait(500);
    const QList<Call> later = calls();
    for (qsizetype i = afterLogout; i < later.size(); ++i)
        QVERIFY2(later[i].path != QLatin1String("/api/v1/auth/refresh") || later[i].status != 200,
                 "a session survived the sign-out");
    closeClient();
}

QTEST_GUILESS_MAIN(TestSignInEndToEnd)
#include "tst_signin_e2e.moc"
