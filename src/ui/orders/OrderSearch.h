#pragma once

#include "ui/orders/ClientOrder.h"

#include <QString>

namespace quolm::ui {

class Translator;

// Which orders the orders list shows: the filter ("all", "active" for
// orders that are not final, "completed" for final ones) and the search
// text, matched in any letter case against the order number, the package
// name and the shown status label.
class OrderSearch final {
public:
    static bool matches(const ClientOrder &order, const QString &filter, const QString &search,
                        const Translator &translator);
};

} // namespace quolm::ui
