/*
 * Tests one order at a time, first against the filter and then against the search text, so it must
 * pass both.
 */
#include "ui/orders/OrderSearch.h"

#include "ui/orders/OrderRules.h"

namespace quolm::ui {

bool OrderSearch::matches(const ClientOrder &order, const QString &filter, const QString &search,
                          const Translator &translator) {
    const bool final = OrderRules::isFinalOrder(order);
    // Only "active" and "completed" restrict; "all" or an unknown filter rejects nothing.
    if (filter == QLatin1StringView("active") && final)
        return false;
    if (filter == QLatin1StringView("completed") && !final)
        return false;
    const QString needle = search.trimmed().toLower();
    // A search of spaces alone trims to empty and matches.
    if (needle.isEmpty())
        return true;
    return order.wooOrderId.toLower().contains(needle) || order.packageName.toLower().contains(needle) ||
           OrderRules::orderStatusText(order, translator).toLower().contains(needle);
}

} // namespace quolm::ui
