#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quolm::devserver {

class OrderBook;

// The voice rooms of the demo world as the core API lists them, the room key
// of every order, and who sits in a room before anybody enters it: an
// order's team, a listed room's fixture members. The customers' language
// choices per room live here too, so a fixture reload forgets them.
class VoiceRoomBook final {
public:
    struct Member {
        QString userId;
        QString displayName;
    };
    struct Room {
        QString id;
        QString name;
        QString roomType;
        int maxMembers = 0;
        QString status;
        bool canJoin = true;
        bool transportReady = true;
        QJsonValue defaultLanguage;   // text or null
        QJsonValue preferredLanguage; // every account's until it chooses
        QString roomKey;
        QList<Member> members;
    };

    // The fixture's "voice.rooms" (missing: none): each {"id", "name",
    // "roomType", "maxMembers", "status", "canJoin", "transportReady",
    // "defaultLanguage"?, "preferredLanguage"?, "roomKey"?, "members"?:
    // [{"userId", "displayName"}]}. nullopt with why on a malformed list.
    static std::optional<std::vector<Room>> parse(const QJsonValue &rooms, QString *why);
    void replace(std::vector<Room> rooms);

    const std::vector<Room> &rooms() const { return m_rooms; }
    const Room *room(const QString &id) const;
    Room *room(const QString &id);

    // An order's room: its "voiceRoomKey" when it has one, else "order-" and its id.
    static QString orderRoomKey(const QJsonObject &order);
    // Everyone present in the room of roomKey before a client enters it; none
    // when no order or listed room has that key.
    std::optional<QList<Member>> membersOf(const OrderBook &orders, const QString &roomKey) const;

    // The customer's language for a room, else the room's own choice for everyone.
    QJsonValue preferredLanguage(const QString &accountId, const Room &room) const;
    void setPreferredLanguage(const QString &accountId, const QString &roomId, const QString &language);

    // The interface languages a room language may be.
    static bool isLanguage(const QString &code);

private:
    std::vector<Room> m_rooms;
    QHash<QString, QString> m_preferences; // by account and room id
};

} // namespace quolm::devserver
