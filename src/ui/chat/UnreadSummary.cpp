#include "ui/chat/UnreadSummary.h"

#include "ui/chat/ChatJson.h"

#include <QJsonArray>

namespace quolm::ui {

UnreadSummary UnreadSummary::fromJson(const QJsonObject &answer) {
    UnreadSummary summary;
    summary.totalUnread = ChatJson::count(answer.value(QLatin1String("totalUnread")));
    summary.teamUnread = ChatJson::count(answer.value(QLatin1String("teamUnread")));
    summary.supportUnread = ChatJson::count(answer.value(QLatin1String("supportUnread")));
    const QJsonArray items = answer.value(QLatin1String("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject object = value.toObject();
        const std::optional<ChatJson::Conversation> conversation = ChatJson::conversation(object);
        if (!conversation)
            continue;
        summary.items.append({conversation->orderId, conversation->channel,
                              ChatJson::count(object.value(QLatin1String("unreadCount")))});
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
