/*
 * Builds the test data of the messages view from short arguments: an order as JSON, and summaries
 * and unread counts from lines of fields parted by "|". A field left out at the end of a line
 * reads as empty text or zero.
 */
#include "ConversationTestData.h"

#include <QDateTime>

namespace quolm::test {

// Two orders differ only in id, wooOrderId and packageName: order(3) has 10403 and "Package 3".
QJsonObject ConversationTestData::order(int id) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("wooOrderId"), 10400 + id},
            {QStringLiteral("packageName"), QStringLiteral("Package %1").arg(id)},
            {QStringLiteral("status"), QStringLiteral("IN_PROGRESS")},
            {QStringLiteral("createdAt"), QStringLiteral("2026-03-01T08:00:00Z")},
            {QStringLiteral("teamChatWritable"), true},
            {QStringLiteral("supportAvailable"), true}};
}

QHash<QString, ui::ConversationSummary> ConversationTestData::summaries(const QStringList &lines) {
    QHash<QString, ui::ConversationSummary> index;
    for (const QString &line : lines) {
        // The message is the last field, so a "|" inside it would cut it short.
        const QStringList parts = line.split(QLatin1Char('|'));
        ui::ConversationSummary summary;
        summary.serviceOrderId = parts.value(0);
        summary.channel = parts.value(1);
        summary.unreadCount = parts.value(2).toInt();
        summary.lastMessageAt = parts.value(3);
        summary.senderRole = parts.value(4);
        summary.senderDisplayName = parts.value(5);
        summary.lastMessage = parts.value(6);
        // A second line for the same order and channel replaces the first.
        index.insert(ui::ConversationSummary::pairKey(summary.serviceOrderId, summary.channel), summary);
    }
    return index;
}

ui::UnreadSummary ConversationTestData::unread(const QStringList &lines) {
    ui::UnreadSummary summary;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // Any channel but "support" counts as the team's: "a|support|2" and "a|team|3" give a
        // total of 5, with 2 for support and 3 for the team.
        const int count = parts.value(2).toInt();
        summary.items.append({parts.value(0), parts.value(1), count});
        summary.totalUnread += count;
        (parts.value(1) == QLatin1String("support") ? summary.supportUnread : summary.teamUnread) += count;
    }
    return summary;
}

QString ConversationTestData::localIso(QDate date, QTime time) {
    // At three hours ahead of UTC, 09:00 becomes 06:00:00.000Z on the same date.
    return QDateTime(date, time, Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace quolm::test
