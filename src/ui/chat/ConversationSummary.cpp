/*
 * Turns the answer of the conversations request into a hash that is searched by order and channel.
 * ChatJson settles which conversation an item belongs to, and the remaining fields are then read
 * one by one.
 */
#include "ui/chat/ConversationSummary.h"

#include "ui/chat/ChatJson.h"
#include "ui/orders/OrderJson.h"

#include <QJsonArray>

namespace quolm::ui {

// Indexing uses this too, so a lookup has to build its key here, as "17:team" for order 17.
QString ConversationSummary::pairKey(const QString &orderId, const QString &channel) {
    return orderId + QLatin1Char(':') + channel;
}

QHash<QString, ConversationSummary> ConversationSummary::indexFromJson(const QJsonObject &answer) {
    QHash<QString, ConversationSummary> index;
    // A missing or non-array value becomes an empty array and so an empty index.
    const QJsonArray items = answer.value(QLatin1String("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject object = value.toObject();
        const std::optional<ChatJson::Conversation> conversation = ChatJson::conversation(object);
        if (!conversation)
            continue;
        ConversationSummary summary;
        summary.serviceOrderId = conversation->orderId;
        summary.channel = conversation->channel;
        summary.unreadCount = ChatJson::count(object.value(QLatin1String("unreadCount")));
        summary.lastMessageAt = OrderJson::string(object, QLatin1String("lastMessageAt"));
        summary.lastMessage = OrderJson::string(object, QLatin1String("lastMessage"));
        summary.senderRole = OrderJson::string(object, QLatin1String("senderRole"));
        summary.senderDisplayName = OrderJson::string(object, QLatin1String("senderDisplayName"));
        // QHash::insert() replaces an entry with the same key, which makes the later item win.
        index.insert(pairKey(summary.serviceOrderId, summary.channel), summary);
    }
    return index;
}

} // namespace quolm::ui
