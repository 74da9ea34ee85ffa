#include "ui/chat/UnreadSummary.h"

#include "ui/chat/ChatCount.h"
#include "ui/orders/OrderJson.h"

#include <QJsonArray>

namespace quolm::ui {

UnreadSummary UnreadSummary::fromJson(const QJsonObject &answer) {
    UnreadSummary summary;
    summary.totalUnread = chatCount(answer.value(QLatin1String("totalUnread")));
    summary.teamUnread = chatCount(answer.value(QLatin1String("teamUnread")));
    summary.supportUnread = chatCount(answer.value(QLatin1String("supportUnread")));
    const QJsonArray items = answer.value(QLatin1String("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject object = value.toObject();
        const std::optional<QString> orderId =
            OrderJson::idText(object.value(QLatin1String("serviceOrderId")));
        if (!orderId || orderId->isEmpty())
            continue;
        const QString channel = OrderJson::string(object, QLatin1String("channel"));
        summary.items.append({*orderId, channel.isEmpty() ? QStringLiteral("team") : channel,
                              chatCount(object.value(QLatin1String("unreadCount")))});
    }
    return summary;
}

int UnreadSummary::unreadFor(const QString &orderId, const QString &channel) const {
    qint64 sum = 0;
    for (const Item &item : items) {
        if (item.serviceOrderId == orderId && (channel.isEmpty() || item.channel == channel))
            sum += item.unreadCount;
    }
    return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

} // namespace quolm::ui
