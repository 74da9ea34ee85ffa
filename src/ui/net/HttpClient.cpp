#include "ui/net/HttpClient.h"

#include "async/AbortController.h"
#include "async/SharedResult.h"
#include "common/Detached.h"
#include "common/Failure.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

namespace quolm::ui {
namespace {

// A reply still running when its request is given up is aborted first, so
// no transfer goes on for nobody.
struct AbortingReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

bool isTransportFailure(QNetworkReply::NetworkError error, bool hasStatus) {
    // Errors Qt derives from an HTTP status (content, protocol and server
    // groups) still come with a usable answer; connection, TLS and proxy
    // errors, and a broken transfer, do not.
    return !hasStatus || (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

// What the handlers of one reply learn while it runs.
struct ReplyWatch {
    // Read as it arrives, so its size is known at every step.
    QByteArray body;
    // Set when the client gave the reply up itself: the code to fail with.
    const char *refusal = nullptr;
};

void giveUp(QNetworkReply *reply, ReplyWatch &watch, const char *code) {
    if (!watch.refusal)
        watch.refusal = code;
    reply->abort();
}

// A redirect is followed only within the request's own origin. The request
// travels on with its headers and body, and a bearer token or a password
// must never reach another origin, not even one the allow-list admits.
void watchRedirects(QNetworkReply *reply, const QUrl &origin, const std::shared_ptr<ReplyWatch> &watch) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, watch](const QUrl &target) {
        if (OriginAllowList::sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        giveUp(reply, *watch, HttpClient::originNotAllowed);
    });
}

// Refuses a declared length past the cap before any of the body is read,
// and stops reading as soon as the bytes received pass it, so an endless
// answer is never held in memory.
void watchBodySize(QNetworkReply *reply, qint64 cap, const std::shared_ptr<ReplyWatch> &watch) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, watch] {
        bool known = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > cap)
            giveUp(reply, *watch, HttpClient::responseTooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, watch] {
        if (watch->refusal)
            return;
        watch->body += reply->readAll();
        if (watch->body.size() > cap)
            giveUp(reply, *watch, HttpClient::responseTooLarge);
    });
}

// Passes the body's progress on while the request runs. The reply outlives
// the request by a turn of the event loop (it is deleted later), so the
// caller's callback is cut off as soon as the request ends; a callback that
// raises is stopped at this boundary.
class UploadProgressLink final {
public:
    UploadProgressLink(QNetworkReply *reply, std::function<void(qint64, qint64)> report) {
        if (!report)
            return;
        m_connection = QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                                        [report = std::move(report)](qint64 sent, qint64 total) {
                                            // Qt reports 0 of 0 for a body it never tracked; that is no
                                            // progress.
                                            if (total <= 0)
                                                return;
                                            runGuarded([&] { report(sent, total); });
                                        });
    }
    ~UploadProgressLink() { QObject::disconnect(m_connection); }
    UploadProgressLink(const UploadProgressLink &) = delete;
    UploadProgressLink &operator=(const UploadProgressLink &) = delete;

private:
    QMetaObject::Connection m_connection;
};

// A handshake nobody answers (a server that accepted the connection and went
// quiet) ends at the limit like a refused one: the socket is aborted and
// reports disconnected.
void limitHandshake(QWebSocket *socket, std::chrono::milliseconds limit) {
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->abort();
    });
    QObject::connect(socket, &QWebSocket::connected, timer, &QObject::deleteLater);
    timer->start(limit);
}

} // namespace

HttpClient::HttpClient(OriginAllowList allowList, QObject *parent)
    : QObject(parent)
    , m_allowList(std::move(allowList))
    , m_network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    close();
}

void HttpClient::close() {
    m_lifetime.abort(QString::fromLatin1(clientClosed));
}

QCoro::Task<HttpResponse> HttpClient::send(QUrl url, RequestOptions options) {
    if (!m_allowList.allowsRequest(url))
        throw Failure(QString::fromLatin1(originNotAllowed));
    m_lifetime.signal().throwIfAborted();
    options.signal.throwIfAborted();

    // No request waits for ever: a caller that names no limit gets the
    // client's own.
    AbortController limit({m_lifetime.signal(), options.signal});
    limit.abortAfter(options.timeout.value_or(m_limits.requestTimeout), QString::fromLatin1(requestTimeout));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto &[name, value] : options.headers.entries())
        request.setRawHeader(name, value);

    const std::unique_ptr<QNetworkReply, AbortingReplyDeleter> reply(
        options.body ? m_network->sendCustomRequest(request, options.method, *options.body)
                     : m_network->sendCustomRequest(request, options.method));
    QNetworkReply *const raw = reply.get();
    const qint64 cap = m_limits.maxBodyBytes;
    const auto watch = std::make_shared<ReplyWatch>();
    watchRedirects(raw, url, watch);
    watchBodySize(raw, cap, watch);
    // Declared after the reply, so it is cut off before the reply is aborted.
    const UploadProgressLink progress(raw, options.body ? std::move(options.uploadProgress)
                                                        : std::function<void(qint64, qint64)>());

    SharedResult<void> finished;
    connect(raw, &QNetworkReply::finished, raw, [finished]() mutable { finished.resolve(); });
    if (raw->isFinished())
        finished.resolve();
    co_await finished.wait(limit.signal());

    if (watch->refusal)
        throw Failure(QString::fromLatin1(watch->refusal));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(raw->error(), status.isValid()))
        throw Failure(QString::fromLatin1(networkError));
    watch->body += raw->readAll();
    if (watch->body.size() > cap)
        throw Failure(QString::fromLatin1(responseTooLarge));

    HttpResponse response;
    response.status = status.toInt();
    response.headers = HttpHeaders(raw->rawHeaderPairs());
    response.body = std::move(watch->body);
    co_return response;
}

WebSocketPtr HttpClient::openWebSocket(const QUrl &url) {
    if (!m_allowList.allowsSocket(url))
        throw Failure(QString::fromLatin1(originNotAllowed));
    WebSocketPtr socket(new QWebSocket());
    const auto cap = quint64(m_limits.maxSocketMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(cap);
    socket->setMaxAllowedIncomingFrameSize(cap);
    limitHandshake(socket.get(), m_limits.socketHandshake);
    socket->open(url);
    return socket;
}

QString HttpClient::encodeComponent(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace quolm::ui
