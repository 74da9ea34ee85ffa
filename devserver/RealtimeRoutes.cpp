/*
 * Registers the two realtime endpoints on the HTTP server. The ticket POST resolves the bearer
 * token to an account and has the hub issue a ticket for its id; the WebSocket path is merely
 * opened here, and the ticket it carries is redeemed later in RealtimeHub::accept().
 */
#include "RealtimeRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "RealtimeHub.h"

#include <QHttpServer>
#include <QWebSocket>

namespace quolm::devserver {

RealtimeRoutes::RealtimeRoutes(const AuthState &auth, RealtimeHub &hub)
    : m_auth(auth)
    , m_hub(hub) {}

void RealtimeRoutes::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/api/v1/realtime/ticket"), QHttpServerRequest::Method::Post,
                 guarded([this](const QHttpServerRequest &request) { return ticket(request); }));

    routeWebSocket(server, QStringLiteral("/api/v1/realtime"),
                   QStringLiteral("open this path as a WebSocket with ?ticket="));
}

QHttpServerResponse RealtimeRoutes::ticket(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    return json({{QStringLiteral("ticket"), m_hub.issueTicket(account->id)}});
}

} // namespace quolm::devserver
