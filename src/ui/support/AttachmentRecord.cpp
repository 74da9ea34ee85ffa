#include "ui/support/AttachmentRecord.h"

#include <cmath>

namespace quolm::ui {

std::optional<AttachmentRecord> AttachmentRecord::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue mime = object.value(QLatin1String("mime"));
    const QJsonValue size = object.value(QLatin1String("size"));
    if (!id.isString() || id.toString().isEmpty() || !name.isString() || !mime.isString() || !size.isDouble())
        return std::nullopt;
    // A JSON number is a double: only a whole one that a qint64 holds exactly
    // is a size.
    const double bytes = size.toDouble();
    if (bytes < 0 || bytes > 9007199254740992.0 || std::floor(bytes) != bytes)
        return std::nullopt;
    AttachmentRecord record;
    record.id = id.toString();
    record.name = name.toString();
    record.mime = mime.toString();
    record.size = qint64(bytes);
    return record;
}

QJsonObject AttachmentRecord::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("mime"), mime},
                       {QStringLiteral("size"), double(size)}};
}

} // namespace quolm::ui
