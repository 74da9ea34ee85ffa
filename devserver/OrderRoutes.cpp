/*
 * Answers the two read-only order requests, the list and a single order, from an OrderBook it
 * never changes. Both handlers keep the same sequence: whether the service is up, then who is
 * asking, and only then the orders.
 */
#include "OrderRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "OrderAccess.h"
#include "OrderBook.h"

#include <QHttpServer>

namespace quolm::devserver {

// Both arguments are kept as references, so they must outlive this object.
OrderRoutes::OrderRoutes(const AuthState &auth, const OrderBook &orders)
    : m_auth(auth)
    , m_orders(orders) {}

// The handlers capture this, so the object must stay alive as long as server can call them.
void OrderRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/client/orders"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return list(request); }));
    routeWithArg(server, QStringLiteral("/api/v1/client/orders/<arg>"), Method::Get,
                 [this](const QHttpServerRequest &request) { return one(request); });
}

std::optional<QHttpServerResponse> OrderRoutes::unavailable() const {
    if (m_orders.available())
        return std::nullopt;
    return error(QStringLiteral("SERVICE_UNAVAILABLE"), StatusCode::ServiceUnavailable,
                 QStringLiteral("the order service is switched off through /dev/orders/availability"));
}

QHttpServerResponse OrderRoutes::list(const QHttpServerRequest &request) {
    if (std::optional<QHttpServerResponse> down = unavailable())
        return std::move(*down);
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    // Has to come before account->id is read, as the pointer may be null.
    if (!account)
        return BearerAuth::refused();
    return json({{QStringLiteral("items"), m_orders.list(account->id)}});
}

QHttpServerResponse OrderRoutes::one(const QHttpServerRequest &request) {
    if (std::optional<QHttpServerResponse> down = unavailable())
        return std::move(*down);
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 4);
    // access.order is only used once there is no refusal.
    if (access.refusal)
        return std::move(*access.refusal);
    return json({{QStringLiteral("order"), access.order}});
}

} // namespace quolm::devserver
