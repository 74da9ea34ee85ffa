/*
 * Resolves a request to the account behind its bearer token and then to that account's order,
 * stopping at the first of the two that fails.
 */
#include "OrderAccess.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "OrderBook.h"
#include "RouteGroup.h"

namespace quolm::devserver {

OrderAccess OrderAccess::check(const AuthState &auth, const OrderBook &orders,
                               const QHttpServerRequest &request, int segment) {
    OrderAccess access;
    access.account = BearerAuth::account(auth, request);
    if (!access.account) {
        access.refusal = BearerAuth::refused();
        return access;
    }
    access.orderId = RouteGroup::pathSegment(request, segment);
    std::optional<QJsonObject> order = orders.find(access.account->id, access.orderId);
    if (!order) {
        // Cleared again so that a set account always means there is no refusal; orderId stays
        // filled.
        access.account = nullptr;
        access.refusal = RouteGroup::orderNotFound();
        return access;
    }
    access.order = std::move(*order);
    return access;
}

} // namespace quolm::devserver
