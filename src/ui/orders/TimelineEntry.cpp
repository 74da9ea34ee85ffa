/*
 * Reads one status history step from JSON; a value that is no object acts like an empty one, and
 * the time stays unparsed text.
 */
#include "ui/orders/TimelineEntry.h"

#include "ui/orders/OrderJson.h"

#include <QJsonObject>

namespace quolm::ui {

TimelineEntry TimelineEntry::fromJson(const QJsonValue &value) {
    const QJsonObject object = value.toObject();
    return {OrderJson::string(object, QLatin1StringView("status")),
            OrderJson::string(object, QLatin1StringView("statusLabel")),
            OrderJson::string(object, QLatin1StringView("at")),
            OrderJson::boolean(object, QLatin1StringView("current"))};
}

} // namespace quolm::ui
