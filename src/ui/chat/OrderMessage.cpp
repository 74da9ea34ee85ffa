#include "ui/chat/OrderMessage.h"

#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {

std::optional<OrderMessage> OrderMessage::fromJson(const QJsonValue &item) {
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject object = item.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isString() && !id.isDouble())
        return std::nullopt;
    const std::optional<QString> idText = OrderJson::idText(id);
    if (!idText || idText->isEmpty())
        return std::nullopt;
    const QJsonValue text = object.value(QLatin1String("message"));
    if (!text.isString())
        return std::nullopt;
    OrderMessage message;
    message.id = id;
    message.idText = *idText;
    message.senderRole = OrderJson::string(object, QLatin1String("senderRole"));
    message.senderDisplayName = OrderJson::string(object, QLatin1String("senderDisplayName"));
    message.createdAt = OrderJson::string(object, QLatin1String("createdAt"));
    message.message = text.toString();
    return message;
}

QList<OrderMessage> OrderMessage::listFromJson(const QJsonValue &items) {
    return OrderJson::list<OrderMessage>(items);
}

} // namespace quolm::ui
