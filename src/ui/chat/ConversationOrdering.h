#pragma once

#include "ui/chat/ConversationSummary.h"
#include "ui/orders/ClientOrder.h"

#include <QHash>
#include <QList>
#include <QString>

namespace quolm::ui {

// The order of the messages view's conversation list: the orders with the
// most unread messages first, then the ones that moved last. Pure functions
// of their arguments.
class ConversationOrdering final {
public:
    using Summaries = QHash<QString, ConversationSummary>;

    // Team and support unread counts of the order's summaries together; a
    // missing summary counts 0.
    static qint64 unreadOf(const QString &orderId, const Summaries &summaries);
    // The latest of the order's creation and the last message of either
    // channel, in milliseconds since the epoch; a moment that is missing or
    // unreadable counts 0.
    static qint64 latestActivityMs(const ClientOrder &order, const Summaries &summaries);
    // Unread first, then latest activity, both highest first; orders that tie
    // on both keep the order they came in.
    static QList<ClientOrder> sorted(const QList<ClientOrder> &orders, const Summaries &summaries);
};

} // namespace quolm::ui
