#include "DevServerHarness.h"

#include "AuthState.h"
#include "DemoData.h"
#include "DevServer.h"
#include "OrderBook.h"
#include "RealtimeHub.h"
#include "VoiceService.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace quolm::test {

QByteArray DevServerHarness::Answer::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArrayLiteral("<none>");
}

// Constructor and destructor are defined here because the header only forward-declares the types
// its unique_ptr members own, and destroying those needs the full definitions.
DevServerHarness::DevServerHarness() = default;

DevServerHarness::~DevServerHarness() {
    reset();
}

bool DevServerHarness::start(const QByteArray &fixture, QString *error) {
    reset();
    // Callers pass a finished text, so the reason survives the reset() below; fixturePath() would
    // be empty after it. error may be null.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        reset();
        return false;
    };

    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("cannot create a temporary directory: ") + m_dir->errorString());
    if (!writeFile(fixturePath(), fixture))
        return fail(QStringLiteral("cannot write the fixture to ") + fixturePath());

    m_data = std::make_unique<devserver::DemoData>();
    QString why;
    if (!m_data->load(fixturePath(), &why))
        return fail(QStringLiteral("cannot load the fixture: ") + why);
    m_server = std::make_unique<devserver::DevServer>(*m_data);
    // Port 0 lets the system pick a free port, so test programs can run side by side. A returned 0
    // means that listening failed.
    if (m_server->listen(0, &why) == 0)
        return fail(QStringLiteral("cannot listen: ") + why);

    // The client comes last, and sendRequest() takes its absence as "not started".
    m_network = std::make_unique<QNetworkAccessManager>();
    // A proxy from the environment must not swallow loopback traffic.
    m_network->setProxy(QNetworkProxy::NoProxy);
    return true;
}

// The server works on the data and so goes before it. Resetting an empty pointer does nothing, so
// this may be called at any time and more than once.
void DevServerHarness::reset() {
    m_network.reset();
    m_server.reset();
    m_data.reset();
    m_dir.reset();
}

QString DevServerHarness::filePath(const QString &name) const {
    return m_dir ? m_dir->filePath(name) : QString();
}

bool DevServerHarness::writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    // A short write counts as a failure, so a test does not go on with half a fixture.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Each of these parts has a clock of its own to set; one left out would not follow the test's
// time. Calling this before start() would dereference null pointers.
void DevServerHarness::setClock(const Clock &clock) {
    m_data->auth().setClock(clock);
    m_data->orders().setClock(clock);
    m_server->realtime().setClock(clock);
    m_server->voice().setClock(clock);
    m_data->support().setClock(clock);
}

QUrl DevServerHarness::baseUrl() const {
    return m_server ? m_server->baseUrl() : QUrl();
}

DevServerHarness::Answer DevServerHarness::send(const QByteArray &verb, const QUrl &url,
                                                const QByteArray &body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return sendRequest(verb, std::move(request), body);
}

DevServerHarness::Answer DevServerHarness::sendWithToken(const QByteArray &verb, const QString &pathAndQuery,
                                                         const QString &token, const QByteArray &body,
                                                         const QByteArray &contentType) {
    // The text is parsed as a URL, so special characters in it must already be percent-encoded. A
    // path starting with "/" replaces the path of the base URL.
    QNetworkRequest request(baseUrl().resolved(QUrl(pathAndQuery)));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return sendRequest(verb, std::move(request), body);
}

DevServerHarness::Answer DevServerHarness::sendRequest(const QByteArray &verb, QNetworkRequest request,
                                                       const QByteArray &body) {
    Answer answer;
    // Not started: the unfinished answer fails the test's first check.
    if (!m_network)
        return answer;

    // Qt 6 follows redirects by default, so the policy has to be set on each request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, verb, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);

    // A reply that has already finished does not signal again, and waiting for it would use up the
    // full waitMs. The wait runs the event loop, in which the server handles the request.
    answer.finished = reply->isFinished() || finished.wait(waitMs);
    // Without an HTTP answer the attribute is missing and status is 0. An error status such as 404
    // is read like any other, with its body.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    return answer;
}

namespace {

// Fills answer from the bytes received so far; false until the head and as
// much body as Content-Length announces have arrived.
bool parseAnswer(const QByteArray &received, DevServerHarness::Answer &answer) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at "\n" leaves a "\r" at the line ends, which trimmed() removes from the values
    // below.
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    DevServerHarness::Answer parsed;
    // "HTTP/1.1 200 OK" gives 200. value() returns an empty text where a part is missing, so a
    // malformed line reads as 0.
    parsed.status = lines.value(0).split(' ').value(1).toInt();
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon separates, so a value with colons of its own, such as a URL, stays
        // whole.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        parsed.headers.append({name, value});
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            parsed.contentType = value;
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    parsed.body = received.mid(headEnd + 4);
    // With Content-Length 20 and 12 body bytes received, this waits for more and leaves answer
    // untouched. Without the header length is 0, and the body ends up empty.
    if (parsed.body.size() < length)
        return false;
    parsed.body.truncate(length);
    parsed.finished = true;
    answer = parsed;
    return true;
}

} // namespace

DevServerHarness::Answer DevServerHarness::sendRaw(const QByteArray &verb, const QByteArray &target,
                                                   const QByteArray &head, const QByteArray &body,
                                                   const QByteArray &contentType) {
    Answer answer;
    if (!m_server)
        return answer;
    const quint16 port = m_server->port();
    QByteArray headers = head;
    headers.replace("{port}", QByteArray::number(port));
    // The next port up, except that 65535 has none and takes 1.
    headers.replace("{other}", QByteArray::number(port == 65535 ? 1 : port + 1));
    const QByteArray request =
        verb + ' ' + target + " HTTP/1.1\r\n" + headers + "Content-Type: " + contentType +
        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // The server runs on this thread: wait on the event loop, never block.
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    // loop is the context of these connections and is destroyed before received and socket, so a
    // signal from the closing socket cannot reach a lambda whose variables are gone.
    QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
        received += socket.readAll();
        if (parseAnswer(received, answer))
            loop.quit();
    });
    // A server that closes early ends the wait at once, and the timer covers one that stays
    // silent. In both cases answer.finished remains false.
    QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    // The socket buffers this until the connection is up.
    socket.write(request);
    // quit() has no effect on a loop that is not yet running, so an answer that is already
    // complete must not enter exec().
    if (!answer.finished)
        loop.exec();
    return answer;
}

DevServerHarness::Answer DevServerHarness::send(const QByteArray &verb, const QString &pathAndQuery,
                                                const QByteArray &body) {
    return send(verb, baseUrl().resolved(QUrl(pathAndQuery)), body);
}

DevServerHarness::Answer DevServerHarness::postJson(const QString &pathAndQuery, const QJsonObject &body) {
    return send("POST", pathAndQuery, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

bool DevServerHarness::control(const QString &path, const QJsonObject &body) {
    const Answer answer = postJson(path, body);
    if (answer.status != 200)
        qWarning() << path << answer.status << answer.body;
    return answer.status == 200;
}

QString DevServerHarness::signIn(const QString &username, const QString &password) {
    const QJsonObject credentials{{QStringLiteral("username"), username},
                                  {QStringLiteral("password"), password},
                                  {QStringLiteral("clientType"), QStringLiteral("raruri")}};
    return send("POST", QStringLiteral("/api/v1/auth/password"),
                QJsonDocument(credentials).toJson(QJsonDocument::Compact))
        .json()[QLatin1String("accessToken")]
        .toString();
}

bool DevServerHarness::voiceRoomHasClient(const QString &roomKey, const QString &userId) {
    const QJsonArray rooms = send("GET", QStringLiteral("/dev/voice/state?room=") + roomKey)
                                 .json()
                                 .value(QLatin1String("rooms"))
                                 .toArray();
    // Relies on the room parameter to narrow the list and does not compare room ids itself, unlike
    // voiceClientState().
    for (const QJsonValue &room : rooms) {
        for (const QJsonValue &member : room.toObject().value(QLatin1String("members")).toArray()) {
            const QJsonObject entry = member.toObject();
            if (entry.value(QLatin1String("kind")).toString() == QLatin1String("client") &&
                entry.value(QLatin1String("userId")).toVariant().toString() == userId)
                return true;
        }
    }
    return false;
}

QString DevServerHarness::voiceClientState(const QString &roomKey) {
    const QJsonArray rooms = send("GET", QStringLiteral("/dev/voice/state?room=") + roomKey)
                                 .json()
                                 .value(QLatin1String("rooms"))
                                 .toArray();
    for (const QJsonValue &room : rooms) {
        if (room.toObject().value(QLatin1String("strRoomId")).toString() != roomKey)
            continue;
        for (const QJsonValue &member : room.toObject().value(QLatin1String("members")).toArray()) {
            const QJsonObject entry = member.toObject();
            if (entry.value(QLatin1String("kind")).toString() == QLatin1String("client"))
                return entry.value(QLatin1String("muted")).toBool() ? QStringLiteral("muted")
                                                                    : QStringLiteral("talking");
        }
    }
    // Also the result when the room is not listed or the request got no usable answer.
    return QStringLiteral("absent");
}

// ann, bob and error must all be non-null, although start() alone accepts a null error.
bool DevServerHarness::startSignedIn(const QByteArray &fixture, const Clock &clock, QString *ann,
                                     QString *bob, QString *error) {
    if (!start(fixture, error))
        return false;
    // Set before the sign-ins, so that both sessions are created under the test's clock.
    setClock(clock);
    *ann = signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    *bob = signIn(QStringLiteral("bob@quolm.test"), QStringLiteral("bob-secret"));
    if (ann->isEmpty() || bob->isEmpty()) {
        *error = QStringLiteral("Ann or Bob could not sign in");
        // The server keeps running here, unlike after a failed start(); the next start() or
        // reset() takes it down.
        return false;
    }
    return true;
}

QString DevServerHarness::realtimeTicket(const QString &token) {
    return sendWithToken("POST", QStringLiteral("/api/v1/realtime/ticket"), token)
        .json()[QLatin1String("ticket")]
        .toString();
}

} // namespace quolm::test
