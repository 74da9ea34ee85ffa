/*
 * Reads counters and conversation keys out of JSON, turning an unusable counter into 0 and an
 * unusable order id into no conversation.
 */
#include "ui/chat/ChatJson.h"

#include "common/SafeInteger.h"
#include "ui/orders/OrderJson.h"

#include <limits>

namespace quolm::ui {

int ChatJson::count(const QJsonValue &value) {
    const std::optional<qint64> count = SafeInteger::from(value, 0);
    if (!count)
        return 0;
    // The cap comes before the cast, so 3000000000 gives 2147483647 rather than a wrapped value.
    return int(std::min<qint64>(*count, std::numeric_limits<int>::max()));
}

std::optional<ChatJson::Conversation> ChatJson::conversation(const QJsonObject &item) {
    const std::optional<QString> orderId = OrderJson::idText(item.value(QLatin1String("serviceOrderId")));
    if (!orderId || orderId->isEmpty())
        return std::nullopt;
    const QString channel = OrderJson::string(item, QLatin1String("channel"));
    return Conversation{*orderId, channel.isEmpty() ? QStringLiteral("team") : channel};
}

} // namespace quolm::ui
