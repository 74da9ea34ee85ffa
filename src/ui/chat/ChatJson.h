#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// What the chat answers of the core API share, read tolerantly.
class ChatJson final {
public:
    struct Conversation {
        QString orderId;
        QString channel;
    };

    // A message counter: a whole number from 0 up, else 0 (missing,
    // negative, a fraction, a text). Large ones are capped at the largest
    // int.
    static int count(const QJsonValue &value);
    // The conversation an item is about: its `serviceOrderId` (a text or a
    // number) and `channel`, "team" when missing; none without an order id.
    static std::optional<Conversation> conversation(const QJsonObject &item);
};

} // namespace quolm::ui
