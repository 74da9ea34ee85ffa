/*
 * Keeps one support conversation per account, with its messages in the order they were appended.
 * open() finds or creates the conversation, and append() numbers each message by its place in it,
 * which bySequence() and the unread count build on. Callers work directly on the stored
 * conversations through the pointers and references handed out.
 */
#include "SupportBook.h"

namespace quolm::devserver {

const QString SupportBook::waiting = QStringLiteral("waiting");
const QString SupportBook::handling = QStringLiteral("handling");

QJsonObject SupportBook::Message::json() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("sequence"), sequence},
            {QStringLiteral("senderRole"), senderRole},
            {QStringLiteral("senderDisplayName"), senderDisplayName},
            {QStringLiteral("createdAt"), createdAt},
            {QStringLiteral("message"), text},
            {QStringLiteral("attachments"), attachments}};
}

int SupportBook::Conversation::unreadCount() const {
    int count = 0;
    // Counts staff messages after the read mark: with readThrough 3, a customer message 4 and a
    // staff message 5, the result is 1.
    for (const Message &message : messages)
        count += message.sequence > readThrough && message.fromStaff() ? 1 : 0;
    return count;
}

const SupportBook::Message *SupportBook::Conversation::message(const QString &messageId) const {
    for (const Message &message : messages) {
        if (message.id == messageId)
            return &message;
    }
    return nullptr;
}

// Message n sits at index n - 1: among three messages, 3 gives messages[2], while 0 and 4 give
// null. Removing or reordering messages would break this.
const SupportBook::Message *SupportBook::Conversation::bySequence(qint64 sequence) const {
    // Sequences run from 1 without gaps.
    return sequence >= 1 && sequence <= qint64(messages.size()) ? &messages[size_t(sequence - 1)] : nullptr;
}

// The unread count is worked out at each call, so it follows the current messages and read mark.
// The messages themselves are not included.
QJsonObject SupportBook::Conversation::json() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("status"), status},
            {QStringLiteral("assignedSupportDisplayName"), assignedSupportDisplayName},
            {QStringLiteral("unreadCount"), unreadCount()},
            {QStringLiteral("createdAt"), createdAt}};
}

SupportBook::Conversation *SupportBook::of(const QString &accountId) {
    const auto it = m_conversations.find(accountId);
    return it == m_conversations.end() ? nullptr : &*it;
}

// The id is compared with the account's own conversation, so another account's id gives null just
// like an unknown one.
SupportBook::Conversation *SupportBook::find(const QString &accountId, const QString &conversationId) {
    Conversation *conversation = of(accountId);
    return conversation && conversation->id == conversationId ? conversation : nullptr;
}

// For an existing conversation createdAt is ignored and no id is used up. `created` may be null;
// otherwise it is set in both cases.
SupportBook::Conversation &SupportBook::open(const QString &accountId, const QString &createdAt,
                                             bool *created) {
    Conversation *existing = of(accountId);
    if (created)
        *created = !existing;
    if (existing)
        return *existing;
    Conversation conversation;
    conversation.id = QStringLiteral("sc_%1").arg(m_nextConversation++);
    conversation.accountId = accountId;
    conversation.createdAt = createdAt;
    return *m_conversations.insert(accountId, std::move(conversation));
}

const SupportBook::Message &SupportBook::append(Conversation &conversation, const QString &senderRole,
                                                const QString &senderDisplayName, const QString &text,
                                                const QJsonArray &attachments, const QString &createdAt) {
    // Message ids count across all conversations, sequences within one: after four messages the
    // next gets sequence 5. The values are positional, and several are strings, so a swapped pair
    // would still compile.
    Message message{QStringLiteral("sm_%1").arg(m_nextMessage++),
                    qint64(conversation.messages.size()) + 1,
                    senderRole,
                    senderDisplayName,
                    createdAt,
                    text,
                    attachments};
    conversation.messages.push_back(std::move(message));
    return conversation.messages.back();
}

// Both counters restart, so ids such as sc_1 and sm_1 are given out again, and pointers obtained
// earlier no longer hold.
void SupportBook::clear() {
    m_conversations.clear();
    m_nextConversation = 1;
    m_nextMessage = 1;
}

} // namespace quolm::devserver
