#pragma once

#include "ui/chat/ConversationSummary.h"
#include "ui/chat/UnreadSummary.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QTime>

namespace quolm::test {

// The orders, summaries and unread counts the messages view tests feed
// their views, written as briefly as the tables need.
struct ConversationTestData {
    // An order in progress, created on 1 March 2026, whose team chat is
    // writable and whose support is available; "ORDER #" 10400 + id.
    static QJsonObject order(int id);
    // One summary a line: "order|channel|unread|lastMessageAt|senderRole|
    // senderDisplayName|lastMessage", the trailing ones optional.
    static QHash<QString, ui::ConversationSummary> summaries(const QStringList &lines);
    // One item a line: "order|channel|unreadCount"; the totals are the sums.
    static ui::UnreadSummary unread(const QStringList &lines);
    // That moment of the device's own day, as the core API writes it.
    static QString localIso(QDate date, QTime time);
};

} // namespace quolm::test
