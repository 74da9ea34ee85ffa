#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// One file attached to a support message, as the support endpoints describe
// it; the same record goes back to the server when a message carries it.
struct AttachmentRecord {
    QString id;
    QString name;
    QString mime;
    qint64 size = 0;

    // None for anything but an object with a usable id (a non-empty text or
    // a number). Other members of the wrong type read as empty; a size that
    // is not a whole number from 0 reads as 0.
    static std::optional<AttachmentRecord> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const AttachmentRecord &) const = default;
};

} // namespace quolm::ui
