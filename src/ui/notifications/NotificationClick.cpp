/*
 * Sorts a notification's data by its "kind", with the pre-sales kind settled first because it
 * alone needs no order id.
 */
#include "ui/notifications/NotificationClick.h"

#include "ui/orders/OrderJson.h"

#include <QJsonObject>

namespace quolm::ui {

std::optional<NotificationClick> NotificationClick::fromData(const QJsonValue &data) {
    if (!data.isObject())
        return std::nullopt;
    const QJsonObject object = data.toObject();
    const QString kind = object.value(QLatin1String("kind")).toString();
    const QString orderId =
        OrderJson::idText(object.value(QLatin1String("serviceOrderId"))).value_or(QString());
    NotificationClick click;
    if (kind == QLatin1String("support-message")) {
        click.target = Target::Presales;
        return click;
    }
    if (orderId.isEmpty())
        return std::nullopt;
    click.serviceOrderId = orderId;
    if (kind == QLatin1String("order-message")) {
        click.target = Target::OrderMessage;
        // Whatever is not "support", an absent channel included, becomes "team", so a listener
        // gets one of two values.
        click.channel = object.value(QLatin1String("channel")).toString() == QLatin1String("support")
                            ? QStringLiteral("support")
                            : QStringLiteral("team");
    } else if (kind == QLatin1String("order-update")) {
        click.target = Target::OrderUpdate;
    }
    // A kind not matched above leaves the target at None: with an order id present, the click
    // still brings the window forward.
    return click;
}

} // namespace quolm::ui
