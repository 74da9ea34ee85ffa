#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

class AuthState;
class OrderBook;
struct AuthAccount;

// What every route about one of the customer's own orders checks first: the
// bearer token's account, then that account's order named by a path segment.
// Either refusal is set (AUTH_REQUIRED, or ORDER_NOT_FOUND for an unknown
// order as for another account's) or account and order are.
struct OrderAccess {
    const AuthAccount *account = nullptr;
    QString orderId;
    QJsonObject order;
    std::optional<QHttpServerResponse> refusal;

    // segment counts as in RouteGroup::pathSegment.
    static OrderAccess check(const AuthState &auth, const OrderBook &orders,
                             const QHttpServerRequest &request, int segment);
};

} // namespace quolm::devserver
