#pragma once

#include "ui/catalog/CatalogItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// The products of the store as the price list shows them, for one interface
// language.
struct Catalog {
    // In the order of the source.
    QList<CatalogItem> items;
    // The interface language the copy was localised for.
    QString locale;
    // The source's own moment, else the moment of normalisation (ISO-8601).
    QString updatedAt;

    std::optional<CatalogItem> item(qint64 id) const;
};

} // namespace quolm::ui
