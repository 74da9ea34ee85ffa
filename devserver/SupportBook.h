#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace quolm::devserver {

// The pre-sales conversations: at most one per account, each with its
// messages numbered by sequence from 1, how far the customer has read, and
// the client request ids of the customer's sends, so a retried send finds
// the message its first attempt stored.
class SupportBook final {
public:
    static const QString waiting;
    static const QString handling;

    struct Message {
        QString id;
        qint64 sequence = 0;
        QString senderRole;
        QString senderDisplayName;
        QString createdAt;
        QString text;
        // Attachment records.
        QJsonArray attachments;

        bool fromStaff() const { return senderRole != QLatin1String("client"); }
        QJsonObject json() const;
    };

    struct Conversation {
        QString id;
        QString accountId;
        QString status = waiting;
        QString assignedSupportDisplayName;
        QString createdAt;
        std::vector<Message> messages;
        // The sequence the customer has read through; 0 for none.
        qint64 readThrough = 0;
        // Client request id of a send -> the sequence it stored.
        QHash<QString, qint64> sends;

        // The staff messages after the read mark.
        int unreadCount() const;
        const Message *message(const QString &id) const;
        const Message *bySequence(qint64 sequence) const;
        // {"id", "status", "assignedSupportDisplayName", "unreadCount", "createdAt"}.
        QJsonObject json() const;
    };

    // The account's conversation; null while it has none.
    Conversation *of(const QString &accountId);
    // Null for an unknown id and for another account's conversation alike.
    Conversation *find(const QString &accountId, const QString &conversationId);
    // The account's conversation, opened now when it has none.
    Conversation &open(const QString &accountId, const QString &createdAt, bool *created = nullptr);

    const Message &append(Conversation &conversation, const QString &senderRole,
                          const QString &senderDisplayName, const QString &text,
                          const QJsonArray &attachments, const QString &createdAt);

    void clear();

private:
    // By account.
    QHash<QString, Conversation> m_conversations;
    qint64 m_nextConversation = 1;
    qint64 m_nextMessage = 1;
};

} // namespace quolm::devserver
