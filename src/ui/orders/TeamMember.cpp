/*
 * Reads one team member from JSON; a value that is no object is read like an empty object instead
 * of being refused.
 */
#include "ui/orders/TeamMember.h"

#include "ui/orders/OrderJson.h"

#include <QJsonObject>

namespace quolm::ui {

TeamMember TeamMember::fromJson(const QJsonValue &value) {
    const QJsonObject object = value.toObject();
    return {OrderJson::string(object, QLatin1StringView("displayName")),
            OrderJson::string(object, QLatin1StringView("status")),
            OrderJson::string(object, QLatin1StringView("presence"))};
}

} // namespace quolm::ui
