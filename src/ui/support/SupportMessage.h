#pragma once

#include "ui/support/AttachmentRecord.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// One message of a support conversation. The sequence orders the messages
// and is what the next incremental load asks to continue after.
struct SupportMessage {
    QString id;
    qint64 sequence = 0;
    // "client" for the customer.
    QString senderRole;
    QString senderDisplayName;
    // ISO-8601.
    QString createdAt;
    QString message;
    QList<AttachmentRecord> attachments;

    bool fromClient() const { return senderRole == QLatin1String("client"); }

    // None for an item that is not an object or has no usable id (a
    // non-empty text or a number). A sequence that is not a whole number from
    // 0 reads as 0, other members of the wrong type as empty, and unusable
    // attachment records are left out.
    static std::optional<SupportMessage> fromJson(const QJsonValue &item);
    // The usable items of a list, in their order; anything but an array
    // reads as none.
    static QList<SupportMessage> listFromJson(const QJsonValue &items);

    bool operator==(const SupportMessage &) const = default;
};

} // namespace quolm::ui
