#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace quolm::ui {

// The last word of one order conversation and how much of it is unread.
struct ConversationSummary {
    QString serviceOrderId;
    QString channel;
    int unreadCount = 0;
    // ISO-8601; empty when unknown.
    QString lastMessageAt;
    QString lastMessage;
    QString senderRole;
    QString senderDisplayName;

    // order id + ":" + channel, the key summaries are found by.
    static QString pairKey(const QString &orderId, const QString &channel);
    // The `items` of GET /api/v1/messages/conversations by pair key. Items
    // without an order id are skipped, a missing channel is "team", a count
    // that is not a non-negative whole number counts 0; of two items with
    // the same key the later wins.
    static QHash<QString, ConversationSummary> indexFromJson(const QJsonObject &answer);

    bool operator==(const ConversationSummary &) const = default;
};

} // namespace quolm::ui
