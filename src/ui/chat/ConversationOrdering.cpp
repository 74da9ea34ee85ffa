#include "ui/chat/ConversationOrdering.h"

#include <QDateTime>

#include <algorithm>

namespace quolm::ui {
namespace {

const QString team = QStringLiteral("team");
const QString support = QStringLiteral("support");

qint64 momentMs(const QString &iso) {
    if (iso.isEmpty())
        return 0;
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return moment.isValid() ? moment.toMSecsSinceEpoch() : 0;
}

qint64 lastMessageMs(const QString &orderId, const QString &channel,
                     const ConversationOrdering::Summaries &summaries) {
    const auto found = summaries.constFind(ConversationSummary::pairKey(orderId, channel));
    return found == summaries.cend() ? 0 : momentMs(found->lastMessageAt);
}

} // namespace

qint64 ConversationOrdering::unreadOf(const QString &orderId, const Summaries &summaries) {
    qint64 sum = 0;
    for (const QString &channel : {team, support}) {
        const auto found = summaries.constFind(ConversationSummary::pairKey(orderId, channel));
        if (found != summaries.cend())
            sum += found->unreadCount;
    }
    return sum;
}

qint64 ConversationOrdering::latestActivityMs(const ClientOrder &order, const Summaries &summaries) {
    return std::max({lastMessageMs(order.id, team, summaries), lastMessageMs(order.id, support, summaries),
                     momentMs(order.createdAt)});
}

QList<ClientOrder> ConversationOrdering::sorted(const QList<ClientOrder> &orders,
                                                const Summaries &summaries) {
    struct Keyed {
        qint64 unread;
        qint64 activity;
        const ClientOrder *order;
    };
    QList<Keyed> keyed;
    keyed.reserve(orders.size());
    for (const ClientOrder &order : orders)
        keyed.append({unreadOf(order.id, summaries), latestActivityMs(order, summaries), &order});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.unread != b.unread)
            return a.unread > b.unread;
        return a.activity > b.activity;
    });
    QList<ClientOrder> result;
    result.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        result.append(*entry.order);
    return result;
}

} // namespace quolm::ui
