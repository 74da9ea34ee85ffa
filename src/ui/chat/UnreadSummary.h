#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quolm::ui {

// The customer's unread messages: the totals and the count of each order
// conversation that has any.
struct UnreadSummary {
    struct Item {
        QString serviceOrderId;
        QString channel;
        int unreadCount = 0;

        bool operator==(const Item &) const = default;
    };

    int totalUnread = 0;
    int teamUnread = 0;
    int supportUnread = 0;
    QList<Item> items;

    // The answer of GET /api/v1/messages/unread. A count that is not a
    // non-negative whole number counts 0; an item without an order id is
    // skipped; a missing channel is "team".
    static UnreadSummary fromJson(const QJsonObject &answer);
    // The sum over the items of the order and, when channel is not empty,
    // of that channel only.
    int unreadFor(const QString &orderId, const QString &channel = {}) const;

    bool operator==(const UnreadSummary &) const = default;
};

} // namespace quolm::ui
