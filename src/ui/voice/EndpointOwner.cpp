/*
 * Converts the endpoint answer between JSON and the record. Reading checks the type of each member
 * and falls back to false, 0, empty text or nothing; writing puts out the full set of members,
 * with null for an unset optional, which reads back as unset.
 */
#include "ui/voice/EndpointOwner.h"

#include "common/SafeInteger.h"

#include <QJsonValue>

namespace quolm::ui {
namespace {

// The type is checked first because toString() turns a number or null into an empty string. Here
// "" stays a present, empty text, while 5 or a missing member gives nothing.
std::optional<QString> optionalText(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QJsonValue textOrNull(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Only a JSON true counts: "true", 1 or a missing member do not hold a claim.
bool strictTrue(const QJsonValue &value) {
    return value.isBool() && value.toBool();
}

} // namespace

EndpointOwner EndpointOwner::fromJson(const QJsonObject &json) {
    EndpointOwner owner;
    owner.ok = strictTrue(json.value(QStringLiteral("ok")));
    owner.active = strictTrue(json.value(QStringLiteral("active")));
    owner.action = json.value(QStringLiteral("action")).toString();
    // An unusable number ends as 0, the same value the field has by default.
    owner.userId = SafeInteger::from(json.value(QStringLiteral("userId"))).value_or(0);
    owner.roomKey = optionalText(json.value(QStringLiteral("roomKey")));
    owner.endpointId = optionalText(json.value(QStringLiteral("endpointId")));
    owner.endpointType = optionalText(json.value(QStringLiteral("endpointType")));
    owner.generation = SafeInteger::from(json.value(QStringLiteral("generation"))).value_or(0);
    // Null or a string leaves the field unset, but an empty object counts as present.
    const QJsonValue takenOverBy = json.value(QStringLiteral("takenOverBy"));
    if (takenOverBy.isObject())
        owner.takenOverBy = takenOverBy.toObject();
    return owner;
}

QJsonObject EndpointOwner::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("ok"), ok);
    json.insert(QStringLiteral("active"), active);
    json.insert(QStringLiteral("action"), action);
    json.insert(QStringLiteral("userId"), userId);
    json.insert(QStringLiteral("roomKey"), textOrNull(roomKey));
    json.insert(QStringLiteral("endpointId"), textOrNull(endpointId));
    json.insert(QStringLiteral("endpointType"), textOrNull(endpointType));
    json.insert(QStringLiteral("generation"), generation);
    json.insert(QStringLiteral("takenOverBy"),
                takenOverBy ? QJsonValue(*takenOverBy) : QJsonValue(QJsonValue::Null));
    return json;
}

EndpointOwner EndpointOwner::inactiveHeartbeat() {
    // ok and active keep their false defaults, so holds() is false.
    EndpointOwner owner;
    owner.action = QStringLiteral("heartbeat");
    return owner;
}

// Nothing comes back both when there is no object and when its endpointType is not a string.
std::optional<QString> EndpointOwner::takenOverByType() const {
    if (!takenOverBy)
        return std::nullopt;
    return optionalText(takenOverBy->value(QStringLiteral("endpointType")));
}

} // namespace quolm::ui
