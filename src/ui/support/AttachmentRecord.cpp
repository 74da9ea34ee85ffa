/*
 * Converts an attachment record from and to JSON with the same four keys in both directions.
 * Reading rejects a value without a usable id but fills in defaults for the other members, so a
 * record that was read always has an id.
 */
#include "ui/support/AttachmentRecord.h"

#include "common/SafeInteger.h"
#include "ui/orders/OrderJson.h"

namespace quolm::ui {

std::optional<AttachmentRecord> AttachmentRecord::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = OrderJson::idText(object.value(QLatin1String("id")));
    if (!id || id->isEmpty())
        return std::nullopt;
    AttachmentRecord record;
    record.id = *id;
    record.name = OrderJson::string(object, QLatin1String("name"));
    record.mime = OrderJson::string(object, QLatin1String("mime"));
    record.size = SafeInteger::from(object.value(QLatin1String("size")), 0).value_or(0);
    return record;
}

QJsonObject AttachmentRecord::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("mime"), mime);
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, far above an
    // attachment's size.
    object.insert(QStringLiteral("size"), double(size));
    return object;
}

} // namespace quolm::ui
