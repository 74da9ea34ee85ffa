#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

// One message of a conversation as the core API lists it. The id stays the
// JSON value the server sent (a number or a text), so the read marking names
// it exactly as it was given.
struct OrderMessage {
    QJsonValue id;
    // The id as text ("10400", never "1.04e+04"): what rows and
    // translations are keyed by.
    QString idText;
    // "client" for the customer, any other value for staff.
    QString senderRole;
    QString senderDisplayName;
    // ISO-8601.
    QString createdAt;
    QString message;
    // The texts of the message's file buttons ("📎 shot.png · 12 KB"), made
    // by whoever knows the files; an order conversation has none, so the
    // JSON readers leave it empty.
    QStringList attachmentLabels;

    bool fromClient() const { return senderRole == QLatin1String("client"); }

    // None for an item that is not an object, has no usable id (a non-empty
    // text or a number) or no text in `message`. Other members of the wrong
    // type read as empty.
    static std::optional<OrderMessage> fromJson(const QJsonValue &item);
    // The usable items of a list, in their order; anything but an array
    // reads as none.
    static QList<OrderMessage> listFromJson(const QJsonValue &items);

    bool operator==(const OrderMessage &) const = default;
};

} // namespace quolm::ui
