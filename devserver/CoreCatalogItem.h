#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quolm::devserver {

// One product of the core API's catalog, made from the website store's
// listing of it: the copy, link, slug and categories as the store lists
// them, and in place of the store's price block and stock flags the core
// API's own fields: `priceMinor` (a number, the sale price when there is
// one), `minorUnit`, `currency`, `kind` and `purchasable`.
class CoreCatalogItem final {
public:
    static QJsonObject fromStoreProduct(const QJsonObject &product);

    // The service kind of the first category that names one: "carry" for
    // squad carries, "companion" for companions, "fun" for fun challenges;
    // "carry" when none does, which is also where the client's own
    // derivation ends.
    static QString kindOf(const QJsonArray &categories);
};

} // namespace quolm::devserver
