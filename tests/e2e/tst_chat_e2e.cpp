// A person chats with an order's team in the real client against the real
// stand-in services, typing on a real X server: what they typed survives the
// client being killed, goes out once they send it, and the team's reply
// shows at once and is read while the window has the focus.

#include "harness/DesktopSession.h"
#include "harness/XdoTool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

#include <functional>
#include <optional>

using quolm::test::XdoTool;

namespace {

// The development build's core API origin.
constexpr quint16 servicesPort = 8787;
const QString servicesOrigin = QStringLiteral("http://127.0.0.1:8787");
constexpr int stepMs = 30000;
const QString draftText = QStringLiteral("Can we start at nine tonight?");

} // namespace

class TestChatEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // In order: each step starts from where the previous one left the client.
    void aDraftSurvivesAKill();
    void theDraftGoesOutAndTheReplyIsReadLive();

private:
    void startClient();
    void waitUntilSignedIn();
    // Opens the team chat of the first conversation of the messages view,
    // where the composer takes the focus.
    void openTeamChat();
    void type(const QList<QStringList> &steps);
    // A call to the services; the answer's JSON object, or none.
    std::optional<QJsonObject> call(const QByteArray &verb, const QString &path, const QJsonObject &body = {},
                                    const QString &token = {});
    // Waits until check answers true, asking every 100 ms.
    bool waitFor(const std::function<bool()> &check);
    QString customerToken();
    // With nothing unread the messages view lists the newest order first,
    // before and after the restart.
    void readEverything();
    // A file of the client's data folder holds the draft's text.
    bool draftOnDisk() const;
    // The messages of the conversation, oldest first, as the customer sees them.
    QJsonArray conversation(const QString &orderId, const QString &channel);

    quolm::test::DesktopSession m_desktop;
    QNetworkAccessManager m_network;
    QString m_token;
};

void TestChatEndToEnd::initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run: the test types on a real X server");
    m_network.setProxy(QNetworkProxy::NoProxy);
    // Nothing the client or the keyring keeps may reach the real user's home.
    const QString problem = m_desktop.start(QStringLiteral(QUOLM_DEVSERVER_BINARY), servicesPort);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    m_token = customerToken();
    QVERIFY(!m_token.isEmpty());
    readEverything();
}

void TestChatEndToEnd::cleanupTestCase() {
    m_desktop.stop();
}

void TestChatEndToEnd::startClient() {
    const QString problem = m_desktop.startClient(QStringLiteral(QUOLM_CLIENT_BINARY));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestChatEndToEnd::waitUntilSignedIn() {
    // Signed in, the client opens its live channel.
    QVERIFY2(waitFor([this] {
                 const std::optional<QJsonObject> realtime = call("GET", QStringLiteral("/dev/realtime"));
                 return realtime && realtime->value(QLatin1String("sockets")).toInt() > 0;
             }),
             "the client never signed in");
    // The first view has settled.
    QTest::qWait(500);
}

void TestChatEndToEnd::openTeamChat() {
    type({{QStringLiteral("key"), QStringLiteral("ctrl+4")},
          {QStringLiteral("key"), QStringLiteral("Tab")},
          {QStringLiteral("key"), QStringLiteral("Return")}});
    // The composer takes the focus a moment after the conversation opens.
    QTest::qWait(800);
}

void TestChatEndToEnd::type(const QList<QStringList> &steps) {
    const QString failed = XdoTool::focusAndType(m_desktop.window(), steps);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

std::optional<QJsonObject> TestChatEndToEnd::call(const QByteArray &verb, const QString &path,
                                                  const QJsonObject &body, const QString &token) {
    QNetworkRequest request(QUrl(servicesOrigin + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    const QByteArray payload =
        verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, verb, payload));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, stepMs) ||
        reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return QJsonDocument::fromJson(reply->readAll()).object();
}

bool TestChatEndToEnd::waitFor(const std::function<bool()> &check) {
    const QDeadlineTimer deadline(stepMs);
    while (!deadline.hasExpired()) {
        if (check())
            return true;
        QTest::qWait(100);
    }
    return false;
}

QString TestChatEndToEnd::customerToken() {
    const std::optional<QJsonObject> answer =
        call("POST", QStringLiteral("/api/v1/auth/password"),
             {{QStringLiteral("username"), QStringLiteral("demo@quolm.test")},
              {QStringLiteral("password"), QStringLiteral("demo-password")},
              {QStringLiteral("clientType"), QStringLiteral("raruri")}});
    return answer ? answer->value(QLatin1String("accessToken")).toString() : QString();
}

void TestChatEndToEnd::readEverything() {
    const std::optional<QJsonObject> list =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), {}, m_token);
    QVERIFY(list);
    for (const QJsonValue &item : list->value(QLatin1String("items")).toArray()) {
        const QJsonObject summary = item.toObject();
        const QString orderId = summary.value(QLatin1String("serviceOrderId")).toVariant().toString();
        const QString channel = summary.value(QLatin1String("channel")).toString();
        const QJsonArray messages = conversation(orderId, channel);
        QVERIFY(!messages.isEmpty());
        QVERIFY(call(
            "POST", QStringLiteral("/api/v1/orders/%1/messages/read").arg(orderId),
            {{QStringLiteral("channel"), channel},
             {QStringLiteral("throughMessageId"), messages.last().toObject().value(QLatin1String("id"))}},
            m_token));
    }
    const std::optional<QJsonObject> unread =
        call("GET", QStringLiteral("/api/v1/messages/unread"), {}, m_token);
    QVERIFY(unread);
    QCOMPARE(unread->value(QLatin1String("totalUnread")).toInt(), 0);
}

bool TestChatEndToEnd::draftOnDisk() const {
    QDirIterator files(m_desktop.environment().value(QStringLiteral("XDG_DATA_HOME"),
                                                     m_desktop.environment().value(QStringLiteral("HOME"))),
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.size() < 1 << 20 && file.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(file.readAll()).contains(draftText))
            return true;
    }
    return false;
}

QJsonArray TestChatEndToEnd::conversation(const QString &orderId, const QString &channel) {
    const std::optional<QJsonObject> answer = call(
        "GET", QStringLiteral("/api/v1/orders/%1/messages?channel=%2").arg(orderId, channel), {}, m_token);
    return answer ? answer->value(QLatin1String("items")).toArray() : QJsonArray();
}

void TestChatEndToEnd::aDraftSurvivesAKill() {
    startClient();
    QVERIFY2(waitFor([this] {
                 const std::optional<QJsonObject> calls = call("GET", QStringLiteral("/dev/auth/calls"));
                 const QJsonArray list =
                     calls ? calls->value(QLatin1String("calls")).toArray() : QJsonArray();
                 return std::any_of(list.begin(), list.end(), [](const QJsonValue &entry) {
                     return entry.toObject().value(QLatin1String("path")).toString() ==
                            QLatin1String("/api/v1/auth/providers");
                 });
             }),
             "the client never loaded the sign-in methods");
    QTest::qWait(300);
    const QString delay = QStringLiteral("--delay");
    type({{QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("demo@quolm.test")},
          {QStringLiteral("key"), QStringLiteral("Tab")},
          {QStringLiteral("type"), delay, QStringLiteral("20"), QStringLiteral("demo-password")},
          {QStringLiteral("key"), QStringLiteral("Return")}});
    waitUntilSignedIn();

    openTeamChat();
    type({{QStringLiteral("type"), delay, QStringLiteral("20"), draftText}});
    // No clean exit: whatever reached the disk is all there is.
    QTest::qWait(1500);
    m_desktop.client().kill();
    QVERIFY(m_desktop.client().waitForFinished(stepMs));
    QCOMPARE(m_desktop.client().exitStatus(), QProcess::CrashExit);
    QVERIFY2(draftOnDisk(), "the typed draft never reached the disk");
}

void TestChatEndToEnd::theDraftGoesOutAndTheReplyIsReadLive() {
    QVERIFY(call("POST", QStringLiteral("/dev/realtime/drop")));
    startClient();
    // The session comes back from the keyring; nobody types a password.
    waitUntilSignedIn();
    openTeamChat();
    // The composer shows the draft again: sending it sends the typed text.
    type({{QStringLiteral("key"), QStringLiteral("ctrl+Return")}});

    QString orderId;
    QVERIFY2(waitFor([&] {
                 const std::optional<QJsonObject> list =
                     call("GET", QStringLiteral("/api/v1/messages/conversations"), {}, m_token);
                 const QJsonArray items = list ? list->value(QLatin1String("items")).toArray() : QJsonArray();
                 for (const QJsonValue &item : items) {
                     const QJsonObject summary = item.toObject();
                     if (summary.value(QLatin1String("lastMessage")).toString() == draftText &&
                         summary.value(QLatin1String("channel")).toString() == QLatin1String("team"))
                         orderId = summary.value(QLatin1String("serviceOrderId")).toVariant().toString();
                 }
                 return !orderId.isEmpty();
             }),
             "the draft never reached the team");
    const QJsonArray sent = conversation(orderId, QStringLiteral("team"));
    const auto sentCount = std::count_if(sent.begin(), sent.end(), [](const QJsonValue &message) {
        return message.toObject().value(QLatin1String("message")).toString() == draftText;
    });
    QCOMPARE(sentCount, 1);

    const std::optional<QJsonObject> reply =
        call("POST", QStringLiteral("/dev/messages/post"),
             {{QStringLiteral("order"), orderId},
              {QStringLiteral("channel"), QStringLiteral("team")},
              {QStringLiteral("from"), QStringLiteral("team")},
              {QStringLiteral("message"), QStringLiteral("Nine works, see you then.")}});
    QVERIFY(reply);
    const QString replyId =
        reply->value(QLatin1String("item")).toObject().value(QLatin1String("id")).toVariant().toString();
    QVERIFY(!replyId.isEmpty());
    // The window has the focus: the reply loads and is read through.
    QVERIFY2(
        waitFor([&] {
            const std::optional<QJsonObject> reads = call("GET", QStringLiteral("/dev/messages/reads"));
            const QJsonArray list = reads ? reads->value(QLatin1String("reads")).toArray() : QJsonArray();
            return std::any_of(list.begin(), list.end(), [&](const QJsonValue &entry) {
                return entry.toObject().value(QLatin1String("throughMessageId")).toVariant().toString() ==
                       replyId;
            });
        }),
        "the reply was never read while the window had the focus");

    const QString closed = m_desktop.closeClient();
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

QTEST_GUILESS_MAIN(TestChatEndToEnd)
#include "tst_chat_e2e.moc"
