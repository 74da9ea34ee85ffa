#pragma once

#include <QString>

namespace quolm::ui {

struct CatalogItem;

// The texts of one product as its card and detail dialog show them, in an
// interface language.
class ProductCardText final {
public:
    static constexpr qsizetype descriptionLimit = 180;

    // The price in the product's currency, shown by its code.
    static QString price(const CatalogItem &item, const QString &languageCode);
    // The kind's name, " · " and the unit the price is for.
    static QString kindLine(const CatalogItem &item, const QString &languageCode);
    // The kind's name: "Fun Challenges", "Companions", else "Squad carry".
    static QString kindLabel(const QString &kind, const QString &languageCode);
    // The first descriptionLimit characters and "…" when there are more; a
    // character made of two UTF-16 units is never cut in half.
    static QString shortDescription(const QString &description);
};

} // namespace quolm::ui
