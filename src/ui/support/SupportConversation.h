#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// One support conversation of the customer, as the support endpoints list it.
struct SupportConversation {
    QString id;
    // "handling" while a support agent handles it; any other value counts
    // as waiting.
    QString status;
    // May be empty.
    QString assignedSupportDisplayName;
    int unreadCount = 0;

    bool handling() const { return status == QLatin1String("handling"); }

    // None for an item that is not an object or has no usable id (a
    // non-empty text or a number). Other members of the wrong type read as
    // empty; an unread count that is not a whole number from 0 reads as 0.
    static std::optional<SupportConversation> fromJson(const QJsonValue &item);
    // The usable items of a list, in their order; anything but an array
    // reads as none.
    static QList<SupportConversation> listFromJson(const QJsonValue &items);

    bool operator==(const SupportConversation &) const = default;
};

} // namespace quolm::ui
