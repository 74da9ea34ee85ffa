#pragma once

#include "ui/orders/ClientOrder.h"

#include <QString>

#include <optional>

namespace quolm::ui {

// What the home view shows, all of it supplied by the shell.
struct HomeInputs {
    // The order the customer is most likely following now.
    std::optional<ClientOrder> currentOrder;
    // Its status as the orders view names it.
    QString statusLabel;
    // Unread order messages and pre-sales messages together.
    int unread = 0;
    // Its voice room can be joined now: it has one, desktop voice can serve
    // it and no other voice operation runs.
    bool voiceJoinable = false;
    bool voiceConnected = false;

    bool operator==(const HomeInputs &) const = default;
};

} // namespace quolm::ui
