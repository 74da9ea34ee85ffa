#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace quolm::devserver {

// The messages written into the order conversations, kept per order and
// channel ("team" or "support") in the order they arrived. Each has an id
// that is unique across the whole book and grows with every message, the
// text, who sent it and when. The book also keeps, per account and
// conversation, the message the customer has read through: the staff
// messages after it are that account's unread ones.
class MessageBook final {
public:
    struct Sender {
        QString role;
        QString displayName;
    };
    struct Message {
        qint64 id = 0;
        QString senderRole;
        QString senderDisplayName;
        QString createdAt;
        QString text;

        // Everyone but the customer is staff.
        bool fromStaff() const { return senderRole != QLatin1String("client"); }
    };

    static bool isChannel(const QString &channel) {
        return channel == QLatin1String("team") || channel == QLatin1String("support");
    }

    // Whether the fixture's "messages" section can be taken over: absent, or
    // a list of conversations {"serviceOrderId": an id of orders, "channel",
    // "unread"?: how many of its last staff messages the customer has not
    // read, "items": [{"senderRole", "senderDisplayName", "createdAt" (ISO
    // 8601, oldest first), "message"}]}, each order and channel once. Empty
    // when it can, else what is wrong.
    static QString problem(const QJsonValue &section, const QJsonArray &orders);
    // A new world: the section's histories, read by ownerAccountId as far as
    // each conversation says, and no read marking received yet.
    void replace(const QString &ownerAccountId, const QJsonValue &section);

    // Stores text in the conversation and answers the stored message:
    // {"id", "channel", "senderRole", "senderDisplayName", "createdAt",
    // "message"}.
    QJsonObject add(const QString &orderId, const QString &channel, const Sender &sender, const QString &text,
                    const QString &createdAt);
    // The conversation's messages, oldest first, in the form add() answers.
    QJsonArray conversation(const QString &orderId, const QString &channel) const;
    // The conversation's messages, oldest first, as the messages answer
    // lists them: {"id", "senderRole", "senderDisplayName", "createdAt",
    // "message"}.
    QJsonArray items(const QString &orderId, const QString &channel) const;
    // The newest message; null when the conversation has none.
    const Message *last(const QString &orderId, const QString &channel) const;

    // The staff messages accountId has not read in the conversation.
    int unread(const QString &accountId, const QString &orderId, const QString &channel) const;
    // Reads the conversation through the message throughId names (its id as
    // a number, or as text). A mark never moves back: reading through an
    // older message keeps the newer mark. False, and nothing changes, when no
    // message of this conversation has that id.
    bool markRead(const QString &accountId, const QString &orderId, const QString &channel,
                  const QJsonValue &throughId);
    // Reads the conversation through its newest message.
    void markAllRead(const QString &accountId, const QString &orderId, const QString &channel);

    // Every accepted read marking, oldest first, as /dev/messages/reads lists
    // them.
    void logRead(const QJsonObject &entry) { m_reads.append(entry); }
    const QJsonArray &reads() const { return m_reads; }

    // What the owner's sockets hear when a message is stored.
    static QJsonObject createdEvent(const QJsonValue &serviceOrderId, const QString &channel,
                                    qint64 messageId);

    // Every order and channel starts empty again, with nothing read.
    void clear();

private:
    struct Conversation {
        std::vector<Message> messages;
        // staffThrough[i]: the staff messages among messages[0..i].
        std::vector<int> staffThrough;
        // By account: the id of the message read through; 0 for none.
        QHash<QString, qint64> readThrough;

        int staffTotal() const { return staffThrough.empty() ? 0 : staffThrough.back(); }
        // The place of the message with id; -1 when there is none.
        qsizetype placeOf(qint64 id) const;
    };

    static QString keyOf(const QString &orderId, const QString &channel);
    Message &append(Conversation &conversation, const Sender &sender, const QString &text,
                    const QString &createdAt);
    static QJsonObject itemJson(const Message &message);

    QHash<QString, Conversation> m_conversations;
    QJsonArray m_reads;
    qint64 m_nextId = 1;
};

} // namespace quolm::devserver
