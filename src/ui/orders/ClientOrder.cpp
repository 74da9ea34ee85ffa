/*
 * Builds ClientOrder values from the JSON of the core API. Only a value that is no object or has
 * no usable id is refused; the other fields fall back to an empty, zero, false or absent value, so
 * one odd field does not cost the whole order. Nested team members, timeline entries and service
 * details are read by their own types, and listFromJson runs each entry through fromJson.
 */
#include "ui/orders/ClientOrder.h"

#include "ui/orders/OrderJson.h"

#include <QJsonObject>

namespace quolm::ui {

std::optional<ClientOrder> ClientOrder::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<QString> id = OrderJson::idText(object.value(QLatin1StringView("id")));
    if (!id)
        return std::nullopt;

    ClientOrder order;
    order.id = std::move(*id);
    // Unlike the id above, a missing store number does not reject the order.
    order.wooOrderId = OrderJson::idText(object.value(QLatin1StringView("wooOrderId"))).value_or(QString());
    order.packageName = OrderJson::string(object, QLatin1StringView("packageName"));
    order.status = OrderJson::optionalString(object, QLatin1StringView("status"));
    order.statusLabel = OrderJson::string(object, QLatin1StringView("statusLabel"));
    order.serviceStatus = OrderJson::optionalString(object, QLatin1StringView("serviceStatus"));
    order.createdAt = OrderJson::string(object, QLatin1StringView("createdAt"));
    order.startedAt = OrderJson::optionalString(object, QLatin1StringView("startedAt"));
    order.completedAt = OrderJson::optionalString(object, QLatin1StringView("completedAt"));
    order.progressPercent = OrderJson::number(object, QLatin1StringView("progressPercent"));
    order.total = OrderJson::number(object, QLatin1StringView("total"));
    order.currency = OrderJson::string(object, QLatin1StringView("currency"));
    order.requiredWorkers = OrderJson::optionalNumber(object, QLatin1StringView("requiredWorkers"));
    // toArray() gives an empty array for anything else, so a missing or mistyped list runs the
    // loop zero times. Entries that are not objects are dropped, here and in the timeline.
    for (const QJsonValue &member : object.value(QLatin1StringView("team")).toArray()) {
        if (member.isObject())
            order.team.append(TeamMember::fromJson(member));
    }
    for (const QJsonValue &entry : object.value(QLatin1StringView("timeline")).toArray()) {
        if (entry.isObject())
            order.timeline.append(TimelineEntry::fromJson(entry));
    }
    order.voiceAvailable = OrderJson::boolean(object, QLatin1StringView("voiceAvailable"));
    order.supportAvailable = OrderJson::boolean(object, QLatin1StringView("supportAvailable"));
    order.teamChatWritable = OrderJson::boolean(object, QLatin1StringView("teamChatWritable"));
    order.teamChatWritableUntil =
        OrderJson::optionalString(object, QLatin1StringView("teamChatWritableUntil"));
    order.teamChatReadOnlyReason =
        OrderJson::optionalString(object, QLatin1StringView("teamChatReadOnlyReason"));
    order.serviceDetails = ServiceDetails::fromJson(object.value(QLatin1StringView("serviceDetails")));
    return order;
}

QList<ClientOrder> ClientOrder::listFromJson(const QJsonArray &items) {
    QList<ClientOrder> orders;
    // An upper bound, as entries may be dropped: three items, one of them without an id, give two
    // orders. An index in the result therefore need not match the index in items.
    orders.reserve(items.size());
    for (const QJsonValue &item : items) {
        if (std::optional<ClientOrder> order = fromJson(item))
            orders.append(std::move(*order));
    }
    return orders;
}

} // namespace quolm::ui
