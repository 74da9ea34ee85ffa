#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace quolm::ui {

// One uploaded support attachment as the core API describes it: what a
// message carries and what the attachment endpoint answers an upload with.
struct AttachmentRecord {
    QString id;
    QString name;
    QString mime;
    qint64 size = 0;

    // Nothing for a value that is not an object with a non-empty text `id`,
    // a text `name` and `mime`, and a whole, non-negative `size`: a record
    // that cannot be fetched again or shown is never kept.
    static std::optional<AttachmentRecord> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool isImage() const { return mime.startsWith(QLatin1String("image/")); }

    friend bool operator==(const AttachmentRecord &, const AttachmentRecord &) = default;
};

using AttachmentRecords = QList<AttachmentRecord>;

} // namespace quolm::ui

Q_DECLARE_METATYPE(quolm::ui::AttachmentRecord)
