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
    // The order has a voice room and desktop voice can join it.
    bool voiceReady = false;
    // A voice join or leave is running.
    bool voiceBusy = false;
    bool voiceConnected = false;

    bool operator==(const HomeInputs &) const = default;
};

} // namespace quolm::ui
