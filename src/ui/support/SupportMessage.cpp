/*
 * Reads support messages from JSON values: fromJson takes one item together with its attachment
 * records, and listFromJson passes a whole list to the shared OrderJson::list template.
 */
#include "ui/support/SupportMessage.h"

#include "common/SafeInteger.h"
#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {

std::optional<SupportMessage> SupportMessage::fromJson(const QJsonValue &item) {
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject object = item.toObject();
    const std::optional<QString> id = OrderJson::usableId(object);
    if (!id)
        return std::nullopt;
    SupportMessage message;
    message.id = *id;
    // A bad sequence does not cost the message: -3 reads as 0 and the message is still returned,
    // now with the lowest sequence there is.
    message.sequence = SafeInteger::from(object.value(QLatin1String("sequence")), 0).value_or(0);
    message.senderRole = OrderJson::string(object, QLatin1String("senderRole"));
    message.senderDisplayName = OrderJson::string(object, QLatin1String("senderDisplayName"));
    message.createdAt = OrderJson::string(object, QLatin1String("createdAt"));
    message.message = OrderJson::string(object, QLatin1String("message"));
    const QJsonValue attachments = object.value(QLatin1String("attachments"));
    if (attachments.isArray()) {
        for (const QJsonValue &record : attachments.toArray()) {
            // Records are judged one by one: if the second of three is unusable, the first and
            // third stay, in that order.
            if (std::optional<AttachmentRecord> attachment = AttachmentRecord::fromJson(record))
                message.attachments.append(std::move(*attachment));
        }
    }
    return message;
}

QList<SupportMessage> SupportMessage::listFromJson(const QJsonValue &items) {
    return OrderJson::list<SupportMessage>(items);
}

} // namespace quolm::ui
