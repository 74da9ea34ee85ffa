/*
 * Turns the service details of an order's JSON into a ServiceDetails value. Only a value that is
 * no object is refused as a whole; an entry of "items" that is no object is skipped, and the rest
 * keep their order.
 */
#include "ui/orders/ServiceDetails.h"

#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {

std::optional<ServiceDetails> ServiceDetails::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ServiceDetails details;
    details.gameId = OrderJson::string(object, QLatin1StringView("gameId"));
    details.customerNote = OrderJson::string(object, QLatin1StringView("customerNote"));
    // toArray() answers an empty array when "items" is missing or no array, so the details then
    // have no items.
    const QJsonArray items = object.value(QLatin1StringView("items")).toArray();
    for (const QJsonValue &entry : items) {
        if (!entry.isObject())
            continue;
        const QJsonObject item = entry.toObject();
        details.items.append({OrderJson::string(item, QLatin1StringView("name")),
                              OrderJson::string(item, QLatin1StringView("billingUnit")),
                              OrderJson::number(item, QLatin1StringView("quantity"))});
    }
    return details;
}

} // namespace quolm::ui
