#pragma once

#include "async/AbortController.h"
#include "ui/net/HttpResponse.h"
#include "ui/net/OriginAllowList.h"
#include "ui/net/RequestOptions.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QWebSocket;
QT_END_NAMESPACE

namespace quolm::ui {

// Deletes a QObject from the event loop, so an owner may drop it from inside
// one of its own signal handlers.
struct DeleteLater {
    void operator()(QObject *object) const {
        if (object)
            object->deleteLater();
    }
};
using WebSocketPtr = std::unique_ptr<QWebSocket, DeleteLater>;

// The UI layer's one way onto the network: HTTP requests over a single
// QNetworkAccessManager and the WebSocket clients. Every address is checked
// against the allow-list first; a refused one fails with "ORIGIN_NOT_ALLOWED"
// before any connection opens. Nothing here waits for ever or holds an
// unbounded answer: every request and every socket handshake has a time
// limit, and answer bodies and socket messages have a size cap.
class HttpClient final : public QObject {
    Q_OBJECT
public:
    static constexpr auto originNotAllowed = "ORIGIN_NOT_ALLOWED";
    // No HTTP answer came back (refused connection, broken transfer, TLS).
    static constexpr auto networkError = "NETWORK_ERROR";
    static constexpr auto requestTimeout = "REQUEST_TIMEOUT";
    // The client was closed (its owner is going away) before an answer came.
    static constexpr auto clientClosed = "HTTP_CLIENT_CLOSED";
    // The answer declared or delivered a body past the cap; reading stopped
    // there, and the request counts as failed like any transport failure.
    static constexpr auto responseTooLarge = "RESPONSE_TOO_LARGE";

    // The client's own limits; tests shorten them.
    struct Limits {
        // For a request whose caller names no time limit of its own.
        std::chrono::milliseconds requestTimeout{20000};
        qint64 maxBodyBytes = 8 * 1024 * 1024;
        // From opening a socket until it is connected; past it the socket is
        // aborted and reports disconnected.
        std::chrono::milliseconds socketHandshake{20000};
        // Per socket message, and so per frame.
        qint64 maxSocketMessageBytes = 1024 * 1024;
    };

    explicit HttpClient(OriginAllowList allowList, QObject *parent = nullptr);
    // Closes the client first.
    ~HttpClient() override;

    // Ends every request still waiting with "HTTP_CLIENT_CLOSED" and refuses
    // new ones the same way. The waiting coroutines resume from here, so an
    // owner closes the client while everything they may touch still exists:
    // a request whose answer can no longer come must not leave its caller
    // suspended for ever (its frame, reply and abort state would never be
    // freed).
    void close();

    void setLimits(Limits limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Answers the response whatever its status. Fails with the abort reason,
    // "REQUEST_TIMEOUT" (the caller's limit, else the client's),
    // "ORIGIN_NOT_ALLOWED" (also for a redirect that leaves the request's
    // scheme, host and port: a bearer token or a password in the body must
    // never travel on to another origin), "RESPONSE_TOO_LARGE" or
    // "NETWORK_ERROR". The options' upload progress hears of the body as it
    // goes out, only while the request runs.
    QCoro::Task<HttpResponse> send(QUrl url, RequestOptions options);

    // A socket already opening towards the address; its signals arrive from
    // the event loop, so connecting them right after this call loses nothing.
    // A handshake that outlasts its limit aborts the socket; a message past
    // the cap closes it.
    WebSocketPtr openWebSocket(const QUrl &url);

    // Percent-encodes an id for a path segment or a value for a query.
    static QString encodeComponent(const QString &value);

private:
    OriginAllowList m_allowList;
    QNetworkAccessManager *m_network;
    Limits m_limits;
    AbortController m_lifetime;
};

} // namespace quolm::ui
