/*
 * Sends HTTP requests and opens WebSockets, each only after the allow-list has passed the address.
 * A request is a coroutine that starts a reply and then waits until it finishes or an abort ends
 * the wait. The abort can come from the caller's signal, the request's timeout or the client's own
 * lifetime, which the requests share, so one close reaches them all. Whatever way the coroutine
 * ends, its reply is released with it.
 */
#include "ui/core/HttpClient.h"

#include "common/Failure.h"
#include "ui/core/AbortController.h"
#include "ui/core/SharedResult.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

namespace quolm::ui {
namespace {

// A reply still running when its request is given up is aborted first, so
// no transfer goes on for nobody.
struct AbortingReplyDeleter {
    // Deletion is left to the event loop because the coroutine may be resumed, and so end, inside
    // one of the reply's own signals.
    void operator()(QNetworkReply *reply) const {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

// Two examples: a 404 sets ContentNotFoundError, which lies above the tested range, so it counts
// as an answer. A connection closed halfway through a 200 has a status but an error inside the
// range, so it counts as a failure.
bool isTransportFailure(QNetworkReply::NetworkError error, bool hasStatus) {
    // Errors Qt derives from an HTTP status (content, protocol and server
    // groups) still come with a usable answer; connection, TLS and proxy
    // errors, and a broken transfer, do not.
    return !hasStatus || (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

} // namespace

HttpClient::HttpClient(OriginAllowList allowList, QObject *parent)
    : QObject(parent)
    , m_allowList(std::move(allowList))
    , m_network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    // Closing in the destructor's body lets waiting requests resume while the allow-list and the
    // network manager still exist.
    close();
}

void HttpClient::close() {
    m_lifetime.abort(QString::fromLatin1(clientClosed));
}

QCoro::Task<HttpResponse> HttpClient::send(QUrl url, RequestOptions options) {
    if (!m_allowList.allowsRequest(url))
        throw Failure(QString::fromLatin1(originNotAllowed));
    // A closed client or an already aborted signal ends the call here, before anything is sent.
    m_lifetime.signal().throwIfAborted();
    options.signal.throwIfAborted();

    // The timeout belongs to a controller of this request's own, so running out does not touch the
    // others that share m_lifetime.
    AbortController limit({m_lifetime.signal(), options.signal});
    if (options.timeout)
        limit.abortAfter(*options.timeout, QString::fromLatin1(requestTimeout));

    QNetworkRequest request(url);
    // Under this policy Qt follows a redirect only after redirectAllowed, which gives the handler
    // below the chance to check the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto &[name, value] : options.headers.entries())
        request.setRawHeader(name, value);

    const std::unique_ptr<QNetworkReply, AbortingReplyDeleter> reply(
        options.body ? m_network->sendCustomRequest(request, options.method, *options.body)
                     : m_network->sendCustomRequest(request, options.method));
    QNetworkReply *const raw = reply.get();

    // A redirect is another connection and passes the same check.
    const auto redirectRefused = std::make_shared<bool>(false);
    connect(raw, &QNetworkReply::redirected, raw, [this, raw, redirectRefused](const QUrl &target) {
        if (m_allowList.allowsRequest(target)) {
            Q_EMIT raw->redirectAllowed();
            return;
        }
        *redirectRefused = true;
        // The flag is set before the abort because abort() emits finished at once, and the code
        // after the wait must already find it.
        raw->abort();
    });

    SharedResult<void> finished;
    connect(raw, &QNetworkReply::finished, raw, [finished]() mutable { finished.resolve(); });
    // Covers a reply that finished before the connect above and may have no signal left to wake
    // the wait.
    if (raw->isFinished())
        finished.resolve();
    co_await finished.wait(limit.signal());

    // Tested before the network error, since the abort of a refused redirect leaves an error that
    // would otherwise be reported as networkError.
    if (*redirectRefused)
        throw Failure(QString::fromLatin1(originNotAllowed));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(raw->error(), status.isValid()))
        throw Failure(QString::fromLatin1(networkError));

    HttpResponse response;
    response.status = status.toInt();
    response.headers = HttpHeaders(raw->rawHeaderPairs());
    response.body = raw->readAll();
    co_return response;
}

WebSocketPtr HttpClient::openWebSocket(const QUrl &url) {
    if (!m_allowList.allowsSocket(url))
        throw Failure(QString::fromLatin1(originNotAllowed));
    WebSocketPtr socket(new QWebSocket());
    socket->open(url);
    return socket;
}

// Slashes are encoded too: "a/b c" becomes "a%2Fb%20c" and stays one path segment.
QString HttpClient::encodeComponent(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace quolm::ui
