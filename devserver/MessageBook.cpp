/*
 * Keeps the messages of each order and channel in memory and works out unread counts from one read
 * mark per account. Fixture data goes through problem() first and then replace(), which loads it
 * without checking again. Both replace() and add() store through append(), which hands out growing
 * ids and keeps a running count of staff messages. The binary search in placeOf() and the
 * subtraction in unread() depend on those two orders, so messages must not be inserted or removed
 * elsewhere.
 */
#include "MessageBook.h"

#include "OrderBook.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace quolm::devserver {

namespace {

const QString idKey = QStringLiteral("id");
const QString channelKey = QStringLiteral("channel");
const QString senderRoleKey = QStringLiteral("senderRole");
const QString senderNameKey = QStringLiteral("senderDisplayName");
const QString createdAtKey = QStringLiteral("createdAt");
const QString messageKey = QStringLiteral("message");

bool isWholeNumber(const QJsonValue &value) {
    // toInteger() gives 0 for a number with a fraction, so 2.5 is compared with 0 and fails, while
    // a real 0 still passes.
    return value.isDouble() && value.toDouble() == double(value.toInteger());
}

// The problem of one fixture message, or empty.
QString messageProblem(const QJsonValue &item, QDateTime *previous) {
    // The texts returned here finish a quoted path that problem() begins, which is why they hold
    // only the closing quote: "messages[0].items[2] and .message" join into one name.
    if (!item.isObject())
        return QStringLiteral("\" must be an object");
    for (const QString &member : {senderRoleKey, senderNameKey}) {
        if (item[member].toString().isEmpty())
            return QStringLiteral(".%1\" must be a non-empty string").arg(member);
    }
    if (item[messageKey].toString().trimmed().isEmpty())
        return QStringLiteral(".message\" must be a non-blank string");
    const QDateTime at = QDateTime::fromString(item[createdAtKey].toString(), Qt::ISODate);
    if (!at.isValid())
        return QStringLiteral(".createdAt\" must be an ISO 8601 date and time");
    // The answer lists a conversation oldest first, as the client shows it.
    if (previous->isValid() && at < *previous)
        return QStringLiteral(".createdAt\" is older than the message before it");
    *previous = at;
    return {};
}

} // namespace

QString MessageBook::keyOf(const QString &orderId, const QString &channel) {
    // An order id may hold any character but a channel name never holds a
    // line feed, so the pair cannot collide with another pair.
    return channel + QLatin1Char('\n') + orderId;
}

// Gives the index of the message with exactly this id, or -1. Ids start at 1 after clear(), so a
// mark of 0 finds nothing.
qsizetype MessageBook::Conversation::placeOf(qint64 id) const {
    // Ids grow with every message, so each conversation is sorted by them.
    const auto it =
        std::lower_bound(messages.cbegin(), messages.cend(), id,
                         [](const Message &message, qint64 wanted) { return message.id < wanted; });
    return it != messages.cend() && it->id == id ? qsizetype(it - messages.cbegin()) : -1;
}

QString MessageBook::problem(const QJsonValue &section, const QJsonArray &orders) {
    // A fixture may leave the section out; replace() then leaves the book empty.
    if (section.isUndefined())
        return {};
    if (!section.isArray())
        return QStringLiteral("\"messages\" must be an array");
    QSet<QString> orderIds;
    for (const QJsonValue &order : orders)
        orderIds.insert(OrderBook::idText(order[idKey]));
    QSet<QString> seen;
    const QJsonArray conversations = section.toArray();
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        const QString where = QStringLiteral("\"messages[%1]").arg(i);
        const QJsonValue entry = conversations.at(i);
        if (!entry.isObject())
            return where + QStringLiteral("\" must be an object");
        const QJsonValue id = entry[QLatin1String("serviceOrderId")];
        if (!(isWholeNumber(id) || id.isString()) || !orderIds.contains(OrderBook::idText(id)))
            return where + QStringLiteral(".serviceOrderId\" must be the id of one of the orders");
        const QString channel = entry[channelKey].toString();
        if (!isChannel(channel))
            return where + QStringLiteral(".channel\" must be \"team\" or \"support\"");
        // replace() would append a repeated pair to the same conversation and overwrite its read
        // mark, so the pair is refused here.
        if (seen.contains(keyOf(OrderBook::idText(id), channel)))
            return where + QStringLiteral("\" repeats the order and channel of an earlier conversation");
        seen.insert(keyOf(OrderBook::idText(id), channel));
        const QJsonValue items = entry[QLatin1String("items")];
        if (!items.isArray())
            return where + QStringLiteral(".items\" must be an array");
        QDateTime previous;
        // Unread counts cover staff messages only, so this number is the upper limit for "unread"
        // below.
        int staff = 0;
        for (qsizetype j = 0; j < items.toArray().size(); ++j) {
            const QJsonValue item = items.toArray().at(j);
            if (const QString problem = messageProblem(item, &previous); !problem.isEmpty())
                return where + QStringLiteral(".items[%1]").arg(j) + problem;
            if (item[senderRoleKey].toString() != QLatin1String("client"))
                ++staff;
        }
        const QJsonValue unread = entry[QLatin1String("unread")];
        if (!unread.isUndefined() &&
            (!isWholeNumber(unread) || unread.toInteger() < 0 || unread.toInteger() > staff))
            return where + QStringLiteral(".unread\" must be a whole number from 0 to its %1 staff messages")
                               .arg(staff);
    }
    return {};
}

void MessageBook::replace(const QString &ownerAccountId, const QJsonValue &section) {
    // Clearing first restarts the ids and drops the old marks, so the book holds nothing but the
    // new section.
    clear();
    for (const QJsonValue &entry : section.toArray()) {
        const QString channel = entry[channelKey].toString();
        Conversation &conversation =
            m_conversations[keyOf(OrderBook::idText(entry[QLatin1String("serviceOrderId")]), channel)];
        for (const QJsonValue &item : entry[QLatin1String("items")].toArray()) {
            append(conversation, {item[senderRoleKey].toString(), item[senderNameKey].toString()},
                   item[messageKey].toString(), item[createdAtKey].toString());
        }
        // Read through the message before the oldest of the unread ones, or
        // through the newest when none is unread.
        int unread = entry[QLatin1String("unread")].toInt();
        // Walks back from the newest message until enough staff messages are passed. For ids 1
        // staff, 2 client, 3 staff, 4 staff and 2 unread, place stops at 2 and the mark becomes id
        // 2.
        qsizetype place = qsizetype(conversation.messages.size());
        while (unread > 0 && place > 0) {
            if (conversation.messages[--place].fromStaff())
                --unread;
        }
        // A mark of 0 means nothing is read. Only the owner gets a mark here; for other accounts
        // all staff messages count as unread.
        conversation.readThrough.insert(ownerAccountId, place > 0 ? conversation.messages[place - 1].id : 0);
    }
}

MessageBook::Message &MessageBook::append(Conversation &conversation, const Sender &sender,
                                          const QString &text, const QString &createdAt) {
    conversation.messages.push_back({m_nextId++, sender.role, sender.displayName, createdAt, text});
    const Message &message = conversation.messages.back();
    // Each entry is the number of staff messages up to and including the message at the same
    // index: client, staff, staff gives 0, 1, 2. The two lists must grow together.
    conversation.staffThrough.push_back(conversation.staffTotal() + (message.fromStaff() ? 1 : 0));
    return conversation.messages.back();
}

QJsonObject MessageBook::itemJson(const Message &message) {
    return {
        {idKey, message.id},
        {senderRoleKey, message.senderRole},
        {senderNameKey, message.senderDisplayName},
        {createdAtKey, message.createdAt},
        {messageKey, message.text},
    };
}

QJsonObject MessageBook::add(const QString &orderId, const QString &channel, const Sender &sender,
                             const QString &text, const QString &createdAt) {
    // The first message for an order and channel creates the conversation. Neither the order id
    // nor the channel is checked here, and no read mark moves.
    QJsonObject stored = itemJson(append(m_conversations[keyOf(orderId, channel)], sender, text, createdAt));
    stored.insert(channelKey, channel);
    return stored;
}

QJsonArray MessageBook::conversation(const QString &orderId, const QString &channel) const {
    QJsonArray list;
    const auto it = m_conversations.constFind(keyOf(orderId, channel));
    if (it == m_conversations.cend())
        return list;
    // Unlike items(), each entry here also names its channel.
    for (const Message &message : it->messages) {
        QJsonObject stored = itemJson(message);
        stored.insert(channelKey, channel);
        list.append(stored);
    }
    return list;
}

QJsonArray MessageBook::items(const QString &orderId, const QString &channel) const {
    QJsonArray list;
    const auto it = m_conversations.constFind(keyOf(orderId, channel));
    if (it == m_conversations.cend())
        return list;
    for (const Message &message : it->messages)
        list.append(itemJson(message));
    return list;
}

// Null when there is no conversation or it is empty. The pointer leads into the book, so don't
// keep it past a change to the book.
const MessageBook::Message *MessageBook::last(const QString &orderId, const QString &channel) const {
    const auto it = m_conversations.constFind(keyOf(orderId, channel));
    return it == m_conversations.cend() || it->messages.empty() ? nullptr : &it->messages.back();
}

int MessageBook::unread(const QString &accountId, const QString &orderId, const QString &channel) const {
    const auto it = m_conversations.constFind(keyOf(orderId, channel));
    if (it == m_conversations.cend())
        return 0;
    // Subtracts the staff messages up to the mark from the total. With running counts 1, 1, 2, 3
    // and a mark on the second message, 3 - 1 leaves 2 unread.
    const qsizetype place = it->placeOf(it->readThrough.value(accountId));
    return it->staffTotal() - (place < 0 ? 0 : it->staffThrough[size_t(place)]);
}

bool MessageBook::markRead(const QString &accountId, const QString &orderId, const QString &channel,
                           const QJsonValue &throughId) {
    const auto it = m_conversations.find(keyOf(orderId, channel));
    if (it == m_conversations.end())
        return false;
    qint64 id = 0;
    if (isWholeNumber(throughId)) {
        id = throughId.toInteger();
    } else if (throughId.isString()) {
        // Only the id's own digits name it: " 12" and "012" name nothing.
        bool number = false;
        id = throughId.toString().toLongLong(&number);
        if (!number || QString::number(id) != throughId.toString())
            return false;
    } else {
        return false;
    }
    // The id must belong to this conversation; one from another order or channel is refused, and
    // the mark stays as it was.
    if (it->placeOf(id) < 0)
        return false;
    // An account without a mark starts at 0. The mark only moves forward: after 9, a late request
    // for 5 succeeds but leaves 9.
    qint64 &mark = it->readThrough[accountId];
    mark = std::max(mark, id);
    return true;
}

void MessageBook::markAllRead(const QString &accountId, const QString &orderId, const QString &channel) {
    const auto it = m_conversations.find(keyOf(orderId, channel));
    // The newest id is the highest in the conversation, so this overwrite cannot move a mark back.
    if (it != m_conversations.end() && !it->messages.empty())
        it->readThrough.insert(accountId, it->messages.back().id);
}

QJsonObject MessageBook::createdEvent(const QJsonValue &serviceOrderId, const QString &channel,
                                      qint64 messageId) {
    return {
        {QStringLiteral("type"), QStringLiteral("message.created")},
        {QStringLiteral("serviceOrderId"), serviceOrderId},
        {channelKey, channel},
        {QStringLiteral("messageId"), messageId},
    };
}

void MessageBook::clear() {
    // The marks in readThrough live inside the conversations and go with them, so none is left to
    // match a reused id once numbering restarts at 1.
    m_conversations.clear();
    m_reads = {};
    m_nextId = 1;
}

} // namespace quolm::devserver
