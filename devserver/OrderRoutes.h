#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;
class OrderBook;

// The signed-in customer's orders under /api/v1/client/orders: the list and
// one order. An order of another account is "not found", never "forbidden",
// so no answer tells whether an id exists.
class OrderRoutes final : public RouteGroup {
public:
    OrderRoutes(const AuthState &auth, const OrderBook &orders);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse list(const QHttpServerRequest &request);
    QHttpServerResponse one(const QHttpServerRequest &request);
    // The answer when the service is down, checked before anything else, as
    // an unreachable service cannot judge a token either.
    std::optional<QHttpServerResponse> unavailable() const;

    const AuthState &m_auth;
    const OrderBook &m_orders;
};

} // namespace quolm::devserver
