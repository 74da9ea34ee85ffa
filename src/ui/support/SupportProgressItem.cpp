/*
 * Reads support cases and their financial entries from JSON, forgiving what it can. Only a missing
 * object or id discards something, and then just that case or entry; other members fall back to a
 * default. The id is checked first at both levels, so no half-identified record reaches the
 * caller.
 */
#include "ui/support/SupportProgressItem.h"

#include "common/SafeInteger.h"
#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quolm::ui {
namespace {

std::optional<SupportProgressItem::Financial> financialFromJson(const QJsonValue &entry) {
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const std::optional<QString> id = OrderJson::usableId(object);
    if (!id)
        return std::nullopt;
    SupportProgressItem::Financial financial;
    financial.id = *id;
    // From here on nothing rejects the entry. An amountMinor of 12.5 yields no integer and becomes
    // 0, which the caller cannot tell from a real zero.
    financial.type = OrderJson::string(object, QLatin1String("type"));
    financial.currency = OrderJson::string(object, QLatin1String("currency"));
    // A credit may be written as a negative amount.
    financial.amountMinor =
        SafeInteger::from(object.value(QLatin1String("amountMinor")), -SafeInteger::max).value_or(0);
    financial.status = OrderJson::string(object, QLatin1String("status"));
    return financial;
}

} // namespace

std::optional<SupportProgressItem> SupportProgressItem::fromJson(const QJsonValue &item) {
    if (!item.isObject())
        return std::nullopt;
    const QJsonObject object = item.toObject();
    const std::optional<QString> id = OrderJson::usableId(object);
    if (!id)
        return std::nullopt;
    SupportProgressItem progress;
    progress.id = *id;
    progress.status = OrderJson::string(object, QLatin1String("status"));
    progress.updatedAt = OrderJson::string(object, QLatin1String("updatedAt"));
    const QJsonValue financial = object.value(QLatin1String("financial"));
    // An absent, null or otherwise non-array member leaves the list empty but keeps the case
    // itself.
    if (financial.isArray()) {
        for (const QJsonValue &entry : financial.toArray()) {
            // Entries are judged one by one: a string followed by an object with a usable id gives
            // a list of one.
            if (std::optional<Financial> read = financialFromJson(entry))
                progress.financial.append(std::move(*read));
        }
    }
    return progress;
}

QList<SupportProgressItem> SupportProgressItem::listFromJson(const QJsonValue &items) {
    return OrderJson::list<SupportProgressItem>(items);
}

} // namespace quolm::ui
