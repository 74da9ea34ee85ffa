#include "ui/support/SupportConversation.h"

#include "ui/chat/ChatJson.h"
#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {

std::optional<SupportConversation> SupportConversation::fromJson(const QJsonValue &item) {
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject object = item.toObject();
    const std::optional<QString> id = OrderJson::idText(object.value(QLatin1String("id")));
    if (!id || id->isEmpty())
        return std::nullopt;
    SupportConversation conversation;
    conversation.id = *id;
    conversation.status = OrderJson::string(object, QLatin1String("status"));
    conversation.assignedSupportDisplayName =
        OrderJson::string(object, QLatin1String("assignedSupportDisplayName"));
    conversation.unreadCount = ChatJson::count(object.value(QLatin1String("unreadCount")));
    return conversation;
}

QList<SupportConversation> SupportConversation::listFromJson(const QJsonValue &items) {
    QList<SupportConversation> conversations;
    if (!items.isArray())
        return conversations;
    const QJsonArray array = items.toArray();
    conversations.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (std::optional<SupportConversation> conversation = fromJson(item))
            conversations.append(std::move(*conversation));
    }
    return conversations;
}

} // namespace quolm::ui
