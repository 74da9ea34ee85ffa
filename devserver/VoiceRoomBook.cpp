/*
 * Holds the configured voice rooms and each account's language choice for them, and works out who
 * is in a room. parse checks a JSON list and builds the rooms without touching the book; replace
 * then installs them and forgets all choices. membersOf looks for a room key among these rooms
 * first and then among the voice rooms of the owner's orders, whose members are made up from the
 * order's team. preferredLanguage puts a stored choice before the room's own value.
 */
#include "VoiceRoomBook.h"

#include "OrderBook.h"
#include "common/SafeInteger.h"

#include <QSet>

namespace quolm::devserver {

namespace {

// The line break keeps the two parts apart: without it account ab with room c and account a with
// room bc would share one key.
QString preferenceKey(const QString &accountId, const QString &roomId) {
    return accountId + QLatin1Char('\n') + roomId;
}

// A team member's kit user id: readable in /dev/voice/state, and the same
// for the same team every time the room is made.
QString staffUserId(const QString &displayName, int place, QSet<QString> &taken) {
    // Only a-z and 0-9 survive from the lowered name, so a name in another script leaves an empty
    // slug and falls back to its place counted from 1: place 2 gives staff-3.
    QString slug;
    for (const QChar c : displayName.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            slug.append(c);
    }
    QString id = QStringLiteral("staff-") + (slug.isEmpty() ? QString::number(place + 1) : slug);
    // The suffix is added until the id is free, and each pass makes it longer, so the loop ends.
    // Two members named Ana at places 0 and 1 become staff-ana and staff-ana-2.
    while (taken.contains(id))
        id += QLatin1Char('-') + QString::number(place + 1);
    taken.insert(id);
    return id;
}

bool isTextOrNull(const QJsonValue &value) {
    return value.isUndefined() || value.isNull() || (value.isString() && !value.toString().isEmpty());
}

} // namespace

bool VoiceRoomBook::isLanguage(const QString &code) {
    // Matching is exact, including case: zh-cn is not accepted.
    static const QSet<QString> codes{QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW"),
                                     QStringLiteral("es"), QStringLiteral("ja"),    QStringLiteral("ko"),
                                     QStringLiteral("ms"), QStringLiteral("ru")};
    return codes.contains(code);
}

// Stops at the first problem and explains it in why, which must not be null. A missing list is
// valid and gives no rooms, whereas null is refused as not an array.
std::optional<std::vector<VoiceRoomBook::Room>> VoiceRoomBook::parse(const QJsonValue &rooms, QString *why) {
    std::vector<Room> parsed;
    if (rooms.isUndefined())
        return parsed;
    if (!rooms.isArray()) {
        *why = QStringLiteral("\"voice.rooms\" must be an array");
        return std::nullopt;
    }
    QSet<QString> ids;
    QSet<QString> keys;
    const QJsonArray list = rooms.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry that is not an object becomes an empty one, so it fails at the first required
        // member, id.
        const QJsonObject entry = list.at(i).toObject();
        const QString where = QStringLiteral("\"voice.rooms[%1]").arg(i);
        for (const char *member : {"id", "name", "roomType", "status"}) {
            if (entry.value(QLatin1String(member)).toString().isEmpty()) {
                *why = QStringLiteral("%1.%2\" must be a non-empty string").arg(where, QLatin1String(member));
                return std::nullopt;
            }
        }
        for (const char *flag : {"canJoin", "transportReady"}) {
            if (!entry.value(QLatin1String(flag)).isBool()) {
                *why = QStringLiteral("%1.%2\" must be true or false").arg(where, QLatin1String(flag));
                return std::nullopt;
            }
        }
        const std::optional<int> maxMembers =
            SafeInteger::between(entry.value(QLatin1String("maxMembers")), 1, 1000);
        if (!maxMembers) {
            *why = where + QStringLiteral(".maxMembers\" must be a whole number from 1 to 1000");
            return std::nullopt;
        }
        for (const char *language : {"defaultLanguage", "preferredLanguage"}) {
            const QJsonValue value = entry.value(QLatin1String(language));
            if (!isTextOrNull(value) || (value.isString() && !isLanguage(value.toString()))) {
                *why = QStringLiteral("%1.%2\" must be null or an interface language code")
                           .arg(where, QLatin1String(language));
                return std::nullopt;
            }
        }
        Room room;
        room.id = entry.value(QLatin1String("id")).toString();
        room.name = entry.value(QLatin1String("name")).toString();
        room.roomType = entry.value(QLatin1String("roomType")).toString();
        room.status = entry.value(QLatin1String("status")).toString();
        room.maxMembers = *maxMembers;
        room.canJoin = entry.value(QLatin1String("canJoin")).toBool();
        room.transportReady = entry.value(QLatin1String("transportReady")).toBool();
        room.defaultLanguage = entry.value(QLatin1String("defaultLanguage")).isString()
                                   ? entry.value(QLatin1String("defaultLanguage"))
                                   : QJsonValue();
        room.preferredLanguage = entry.value(QLatin1String("preferredLanguage")).isString()
                                     ? entry.value(QLatin1String("preferredLanguage"))
                                     : QJsonValue();
        const QJsonValue key = entry.value(QLatin1String("roomKey"));
        // Leaving roomKey out is the one way to get the default, so that an id of lobby gives
        // room-lobby; null, a number or an empty string all read as empty text and are refused.
        if (!key.isUndefined() && key.toString().isEmpty()) {
            *why = where + QStringLiteral(".roomKey\" must be a non-empty string");
            return std::nullopt;
        }
        room.roomKey = key.isString() ? key.toString() : QStringLiteral("room-") + room.id;
        const QJsonValue members = entry.value(QLatin1String("members"));
        if (!members.isUndefined() && !members.isArray()) {
            *why = where + QStringLiteral(".members\" must be an array");
            return std::nullopt;
        }
        // User ids need to be distinct within one room only, so the set starts afresh for each.
        QSet<QString> userIds;
        for (const QJsonValue &member : members.toArray()) {
            const QString userId = member[QLatin1String("userId")].toString();
            if (userId.isEmpty() || userIds.contains(userId) ||
                !member[QLatin1String("displayName")].isString()) {
                *why = where + QStringLiteral(".members\" must each have a distinct non-empty \"userId\" and "
                                              "a \"displayName\"");
                return std::nullopt;
            }
            userIds.insert(userId);
            room.members.append({userId, member[QLatin1String("displayName")].toString()});
        }
        // The check runs on the final key, so a default room-lobby also clashes with an earlier
        // room that spelled out that key.
        if (ids.contains(room.id) || keys.contains(room.roomKey)) {
            *why = where + QStringLiteral("\" repeats the id or room key of an earlier room");
            return std::nullopt;
        }
        // Both sets are filled before the move below, which may leave the strings in room empty.
        ids.insert(room.id);
        keys.insert(room.roomKey);
        parsed.push_back(std::move(room));
    }
    return parsed;
}

void VoiceRoomBook::replace(std::vector<Room> rooms) {
    m_rooms = std::move(rooms);
    // Choices are keyed by room id, so one kept from before would apply to a new room that reuses
    // the id.
    m_preferences.clear();
}

// The result points into m_rooms, so it must not be kept across replace; an unknown id gives
// nullptr.
const VoiceRoomBook::Room *VoiceRoomBook::room(const QString &id) const {
    for (const Room &room : m_rooms) {
        if (room.id == id)
            return &room;
    }
    return nullptr;
}

VoiceRoomBook::Room *VoiceRoomBook::room(const QString &id) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is allowed because the book itself is not const here.
    return const_cast<Room *>(std::as_const(*this).room(id));
}

QString VoiceRoomBook::orderRoomKey(const QJsonObject &order) {
    const QString key = order.value(QLatin1String("voiceRoomKey")).toString();
    return key.isEmpty() ? QStringLiteral("order-") + OrderBook::idText(order.value(QLatin1String("id")))
                         : key;
}

// nullopt means that no room has this key; a known room without members gives an empty list.
std::optional<QList<VoiceRoomBook::Member>> VoiceRoomBook::membersOf(const OrderBook &orders,
                                                                     const QString &roomKey) const {
    for (const Room &room : m_rooms) {
        if (room.roomKey == roomKey)
            return room.members;
    }
    for (const QJsonValue &entry : orders.list(orders.ownerAccountId())) {
        const QJsonObject order = entry.toObject();
        if (orderRoomKey(order) != roomKey)
            continue;
        QList<Member> members;
        QSet<QString> taken;
        const QJsonArray team = order.value(QLatin1String("team")).toArray();
        for (qsizetype i = 0; i < team.size(); ++i) {
            const QString name = team.at(i)[QLatin1String("displayName")].toString();
            members.append({staffUserId(name, int(i), taken), name});
        }
        return members;
    }
    return std::nullopt;
}

QJsonValue VoiceRoomBook::preferredLanguage(const QString &accountId, const Room &room) const {
    const auto it = m_preferences.constFind(preferenceKey(accountId, room.id));
    return it != m_preferences.cend() ? QJsonValue(*it) : room.preferredLanguage;
}

// A later choice overwrites the earlier one for the same account and room.
void VoiceRoomBook::setPreferredLanguage(const QString &accountId, const QString &roomId,
                                         const QString &language) {
    m_preferences.insert(preferenceKey(accountId, roomId), language);
}

} // namespace quolm::devserver
