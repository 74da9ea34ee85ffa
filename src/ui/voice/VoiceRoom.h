#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// One room of the voice rooms list: a support room or another room the
// customer was invited to.
struct VoiceRoom {
    QString id;
    QString name;
    // The kind of room, shown in capitals.
    QString roomType;
    int memberCount = 0;
    int maxMembers = 0;
    // "archived" rooms are not shown.
    QString status;
    // The customer is authorised to join.
    bool canJoin = false;
    // Desktop voice can be served for this room.
    bool transportReady = false;
    // The customer's own language for this room.
    std::optional<QString> preferredLanguage;
    std::optional<QString> defaultLanguage;

    bool archived() const { return status == QLatin1String("archived"); }

    // None for an item without a text id. Other fields take their empty or
    // false value when missing or of another kind; only JSON true counts as
    // true.
    static std::optional<VoiceRoom> fromJson(const QJsonObject &item);
    // The `items` of a rooms answer; items that cannot be read are skipped.
    static QList<VoiceRoom> listFromJson(const QJsonObject &answer);

    bool operator==(const VoiceRoom &) const = default;
};

} // namespace quolm::ui
