/*
 * Ties the running voice operation to an order by its key: order 42 has "order-42", and a joining
 * key of any value blocks canJoin for every order.
 */
#include "ui/orders/OrderVoiceJoin.h"

namespace quolm::ui {

QString OrderVoiceJoin::keyFor(const QString &orderId) {
    return QStringLiteral("order-") + orderId;
}

bool OrderVoiceJoin::canJoin(const ClientOrder &order, bool desktopReady,
                             const std::optional<QString> &joiningKey) {
    return order.voiceAvailable && desktopReady && !joiningKey;
}

bool OrderVoiceJoin::joining(const QString &orderId, const std::optional<QString> &joiningKey) {
    return joiningKey && *joiningKey == keyFor(orderId);
}

} // namespace quolm::ui
