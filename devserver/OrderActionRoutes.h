#pragma once

#include "RouteGroup.h"

#include <QUrl>

#include <functional>

namespace quolm::devserver {

class AuthState;
class MessageBook;
class OrderBook;
class RealtimeHub;

// What the customer does with one order under /api/v1/orders/{id}: write
// into its team or support conversation (POST .../messages), and ask how to
// reach its voice room from a browser (GET .../voice/access). A stored
// message is announced to the owner's sockets as "message.created". An
// order of another account is "not found", as with the order list.
class OrderActionRoutes final : public RouteGroup {
public:
    // origin answers the server's own base URL; the voice lobby lives there.
    OrderActionRoutes(const AuthState &auth, const OrderBook &orders, MessageBook &messages,
                      RealtimeHub &realtime, std::function<QUrl()> origin);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse postMessage(const QHttpServerRequest &request);
    QHttpServerResponse voiceAccess(const QHttpServerRequest &request);

    const AuthState &m_auth;
    const OrderBook &m_orders;
    MessageBook &m_messages;
    RealtimeHub &m_realtime;
    std::function<QUrl()> m_origin;
};

} // namespace quolm::devserver
