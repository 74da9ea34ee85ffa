#include "MessageBook.h"

namespace quolm::devserver {

QString MessageBook::keyOf(const QString &orderId, const QString &channel) {
    // An order id may hold any character but a channel name never holds a
    // line feed, so the pair cannot collide with another pair.
    return channel + QLatin1Char('\n') + orderId;
}

QJsonObject MessageBook::add(const QString &orderId, const QString &channel, const Sender &sender,
                             const QString &text, const QString &createdAt) {
    const QJsonObject message{
        {QStringLiteral("id"), m_nextId++},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("senderRole"), sender.role},
        {QStringLiteral("senderDisplayName"), sender.displayName},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("message"), text},
    };
    m_conversations[keyOf(orderId, channel)].append(message);
    return message;
}

QJsonArray MessageBook::conversation(const QString &orderId, const QString &channel) const {
    return m_conversations.value(keyOf(orderId, channel));
}

void MessageBook::clear() {
    m_conversations.clear();
    m_nextId = 1;
}

} // namespace quolm::devserver
