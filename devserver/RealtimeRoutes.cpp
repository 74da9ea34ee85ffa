#include "RealtimeRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "RealtimeHub.h"

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QWebSocket>

namespace quolm::devserver {

namespace {

bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("upgrade", Qt::CaseInsensitive) == 0 &&
            value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

RealtimeRoutes::RealtimeRoutes(const AuthState &auth, RealtimeHub &hub)
    : m_auth(auth)
    , m_hub(hub) {}

void RealtimeRoutes::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/api/v1/realtime/ticket"), QHttpServerRequest::Method::Post,
                 guarded([this](const QHttpServerRequest &request) { return ticket(request); }));

    // QHttpServer hands an upgrade request on as a socket only when a route
    // for its path exists and wrote nothing; the socket then comes through
    // newWebSocketConnection, which DevServer connects before listening and
    // which hands this path's sockets to the hub.
    server.route(QStringLiteral("/api/v1/realtime"),
                 [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     socketPath(request, std::move(responder));
                 });
}

QHttpServerResponse RealtimeRoutes::ticket(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    return json({{QStringLiteral("ticket"), m_hub.issueTicket(account->id)}});
}

void RealtimeRoutes::socketPath(const QHttpServerRequest &request, QHttpServerResponder &&responder) {
    if (isWebSocketUpgrade(request))
        return;
    error(QStringLiteral("WEBSOCKET_REQUIRED"), StatusCode::BadRequest,
          QStringLiteral("open this path as a WebSocket with ?ticket="))
        .write(std::move(responder));
}

} // namespace quolm::devserver
