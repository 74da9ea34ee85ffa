#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quolm::devserver {

// The messages written into the order conversations, kept per order and
// channel ("team" or "support") in the order they arrived. Each has an id
// that is unique across the whole book, the text, who sent it and when.
class MessageBook final {
public:
    struct Sender {
        QString role;
        QString displayName;
    };

    // Stores text in the conversation and answers the stored message:
    // {"id", "channel", "senderRole", "senderDisplayName", "createdAt",
    // "message"}.
    QJsonObject add(const QString &orderId, const QString &channel, const Sender &sender, const QString &text,
                    const QString &createdAt);
    // The conversation's messages, oldest first.
    QJsonArray conversation(const QString &orderId, const QString &channel) const;
    // Every order and channel starts empty again.
    void clear();

private:
    static QString keyOf(const QString &orderId, const QString &channel);

    QHash<QString, QJsonArray> m_conversations;
    qint64 m_nextId = 1;
};

} // namespace quolm::devserver
