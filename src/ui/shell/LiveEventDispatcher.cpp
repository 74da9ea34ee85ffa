#include "ui/shell/LiveEventDispatcher.h"

namespace quolm::ui {

void LiveEventDispatcher::receive(const QJsonObject &event, bool dispatching) {
    const QJsonValue previousId = m_last.value(QLatin1String("id"));
    m_last = event;
    const QJsonValue id = event.value(QLatin1String("id"));
    if (!dispatching || id == previousId)
        return;
    Q_EMIT newEvent(event);
    const QString type = event.value(QLatin1String("type")).toString();
    if (type.startsWith(QLatin1String("support."))) {
        if (type == QLatin1String("support.message.created"))
            Q_EMIT supportMessageCreated(event);
    } else if (type == QLatin1String("message.created")) {
        const QString channel = event.value(QLatin1String("channel")).toString();
        Q_EMIT messageCreated(event, channel.isEmpty() ? QStringLiteral("team") : channel);
    } else if (type == QLatin1String("order.updated") || type == QLatin1String("assignment.updated")) {
        Q_EMIT orderChanged(event);
    } else {
        Q_EMIT ordersReloadNeeded(event);
    }
}

void LiveEventDispatcher::clear() {
    m_last = {};
}

} // namespace quolm::ui
