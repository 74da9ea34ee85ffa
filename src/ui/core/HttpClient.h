#pragma once

#include "ui/core/AbortController.h"
#include "ui/core/HttpResponse.h"
#include "ui/core/OriginAllowList.h"
#include "ui/core/RequestOptions.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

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
// before any connection opens.
class HttpClient final : public QObject {
    Q_OBJECT
public:
    static constexpr auto originNotAllowed = "ORIGIN_NOT_ALLOWED";
    // No HTTP answer came back (refused connection, broken transfer, TLS).
    static constexpr auto networkError = "NETWORK_ERROR";
    static constexpr auto requestTimeout = "REQUEST_TIMEOUT";
    // The client was closed (its owner is going away) before an answer came.
    static constexpr auto clientClosed = "HTTP_CLIENT_CLOSED";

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

    // Answers the response whatever its status; fails with the abort reason,
    // "REQUEST_TIMEOUT", "ORIGIN_NOT_ALLOWED" (also for a redirect to a place
    // outside the allow-list) or "NETWORK_ERROR".
    QCoro::Task<HttpResponse> send(QUrl url, RequestOptions options);

    // A socket already opening towards the address; its signals arrive from
    // the event loop, so connecting them right after this call loses nothing.
    WebSocketPtr openWebSocket(const QUrl &url);

    // Percent-encodes an id for a path segment or a value for a query.
    static QString encodeComponent(const QString &value);

private:
    OriginAllowList m_allowList;
    QNetworkAccessManager *m_network;
    AbortController m_lifetime;
};

} // namespace quolm::ui
