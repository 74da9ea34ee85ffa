/*
 * Reads support conversations from JSON values, one item at a time or as a list through the shared
 * OrderJson::list template.
 */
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
    // The id is checked before anything is filled in, so a conversation comes back with an id or
    // not at all; the members below cannot make the item fail.
    const std::optional<QString> id = OrderJson::usableId(object);
    if (!id)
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
    return OrderJson::list<SupportConversation>(items);
}

} // namespace quolm::ui
