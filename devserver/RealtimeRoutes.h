#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;
class RealtimeHub;

// The live-update channel's two doors: POST /api/v1/realtime/ticket trades a
// bearer access token for a socket ticket, and /api/v1/realtime?ticket= is
// the WebSocket on the server's own port, handed to the hub once upgraded.
class RealtimeRoutes final : public RouteGroup {
public:
    RealtimeRoutes(const AuthState &auth, RealtimeHub &hub);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse ticket(const QHttpServerRequest &request);

    const AuthState &m_auth;
    RealtimeHub &m_hub;
};

} // namespace quolm::devserver
