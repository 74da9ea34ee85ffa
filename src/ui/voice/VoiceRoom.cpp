/*
 * Turns the JSON of a rooms answer into room values, tolerating missing and mistyped fields.
 * listFromJson walks the items in order and hands each to fromJson, which gives up on an item just
 * when it has no usable id. The small readers turn other unusable fields into empty, zero or
 * absent values.
 */
#include "ui/voice/VoiceRoom.h"

#include "common/SafeInteger.h"

#include <QJsonArray>

#include <limits>

namespace quolm::ui {
namespace {

QString text(const QJsonObject &item, QLatin1StringView key) {
    const QJsonValue value = item.value(key);
    return value.isString() ? value.toString() : QString();
}

// An empty code counts as absent, so that value_or in the room card moves on to the next language.
std::optional<QString> language(const QJsonObject &item, QLatin1StringView key) {
    const QString code = text(item, key);
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

// Anything but a safe integer of 0 or more gives 0, and large numbers stop at int's maximum:
// 3000000000 becomes 2147483647.
int count(const QJsonObject &item, QLatin1StringView key) {
    const std::optional<qint64> number = SafeInteger::from(item.value(key));
    if (!number || *number < 0)
        return 0;
    return int(std::min<qint64>(*number, std::numeric_limits<int>::max()));
}

} // namespace

std::optional<VoiceRoom> VoiceRoom::fromJson(const QJsonObject &item) {
    VoiceRoom room;
    room.id = text(item, QLatin1StringView("id"));
    // A numeric id of 17 becomes the text "17"; the screen matches its cards by this id.
    if (room.id.isEmpty()) {
        // Some answers number their rooms.
        if (const std::optional<qint64> number = SafeInteger::from(item.value(QLatin1StringView("id"))))
            room.id = QString::number(*number);
        else
            return std::nullopt;
    }
    room.name = text(item, QLatin1StringView("name"));
    room.roomType = text(item, QLatin1StringView("roomType"));
    room.memberCount = count(item, QLatin1StringView("memberCount"));
    room.maxMembers = count(item, QLatin1StringView("maxMembers"));
    room.status = text(item, QLatin1StringView("status"));
    // Without a permissions object toObject gives an empty one, so the comparison fails and
    // joining stays off.
    room.canJoin =
        item.value(QLatin1StringView("permissions")).toObject().value(QLatin1StringView("canJoin")) ==
        QJsonValue(true);
    room.transportReady = item.value(QLatin1StringView("transportReady")) == QJsonValue(true);
    room.preferredLanguage = language(item, QLatin1StringView("preferredLanguage"));
    room.defaultLanguage = language(item, QLatin1StringView("defaultLanguage"));
    return room;
}

QList<VoiceRoom> VoiceRoom::listFromJson(const QJsonObject &answer) {
    QList<VoiceRoom> rooms;
    const QJsonArray items = answer.value(QLatin1StringView("items")).toArray();
    for (const QJsonValue &item : items) {
        if (std::optional<VoiceRoom> room = fromJson(item.toObject()))
            rooms.append(std::move(*room));
    }
    return rooms;
}

} // namespace quolm::ui
