/*
 * Finds a product by id, scanning in list order and returning a copy.
 */
#include "ui/catalog/Catalog.h"

namespace quolm::ui {

std::optional<CatalogItem> Catalog::item(qint64 id) const {
    for (const CatalogItem &entry : items) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

} // namespace quolm::ui
