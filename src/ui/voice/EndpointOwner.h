#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm::ui {

// The core API's answer to every voice endpoint call: whether this endpoint
// holds the account's voice, for which room, under which generation, and who
// took it over when it does not. The captions bind to the room, endpoint and
// generation of the owner in force.
struct EndpointOwner {
    bool ok = false;
    bool active = false;
    QString action;
    qint64 userId = 0;
    std::optional<QString> roomKey;
    std::optional<QString> endpointId;
    std::optional<QString> endpointType;
    qint64 generation = 0;
    // At least the `endpointType` of the endpoint that took the voice over.
    std::optional<QJsonObject> takenOverBy;

    // Reads whatever the server sent: a member that is missing or of another
    // type keeps its empty value, so an unreadable body is an empty record.
    static EndpointOwner fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // What a heartbeat refused with 401, 403, 404 or 409 stands for: the
    // voice is no longer here, and nobody is named.
    static EndpointOwner inactiveHeartbeat();

    // Both `ok` and `active`: the only answer under which the claim holds.
    bool holds() const { return ok && active; }
    // The `takenOverBy`.`endpointType`, when the server named one.
    std::optional<QString> takenOverByType() const;

    bool operator==(const EndpointOwner &other) const = default;
};

} // namespace quolm::ui
