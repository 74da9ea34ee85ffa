#pragma once

#include "ui/orders/ClientOrder.h"

#include <QString>

#include <optional>

namespace quolm::ui {

// When an order's desktop voice buttons may join, and when they show that
// the order's join runs: one rule for the order detail, the home view and
// the voice view's order cards.
class OrderVoiceJoin final {
public:
    // The joining key of an order's join.
    static QString keyFor(const QString &orderId);
    // The order has a room, desktop voice can be served and no voice
    // operation runs.
    static bool canJoin(const ClientOrder &order, bool desktopReady,
                        const std::optional<QString> &joiningKey);
    // This order's join runs.
    static bool joining(const QString &orderId, const std::optional<QString> &joiningKey);
};

} // namespace quolm::ui
