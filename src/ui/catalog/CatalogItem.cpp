/*
 * Converts the exact minor-unit price to a double, which can round it.
 */
#include "ui/catalog/CatalogItem.h"

#include <cmath>

namespace quolm::ui {

double CatalogItem::price() const {
    return double(priceMinor) / std::pow(10.0, minorUnit);
}

} // namespace quolm::ui
