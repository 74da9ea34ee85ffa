/*
 * Turns a product as the website store lists it into the shape the core API answers with.
 * Descriptive members pass through as they are, the nested price block is flattened, and the
 * service kind is looked up from the product's categories in a constant slug table. Nothing is
 * kept between calls.
 */
#include "CoreCatalogItem.h"

#include <QJsonValue>

#include <array>
#include <utility>

namespace quolm::devserver {

namespace {

constexpr std::array<std::pair<const char *, const char *>, 3> kindsByCategory{{
    {"squad-carry", "carry"},
    {"companions", "companion"},
    {"fun-challenges", "fun"},
}};

} // namespace

QJsonObject CoreCatalogItem::fromStoreProduct(const QJsonObject &product) {
    // A missing or mistyped block reads as empty here, so the lookups below fall back to defaults
    // instead of failing. A price of "1250" becomes 1250; without a readable price the result is
    // 0.
    const QJsonObject prices = product.value(QLatin1String("prices")).toObject();
    const QJsonArray categories = product.value(QLatin1String("categories")).toArray();
    // The store sends amounts as strings of minor units; the core API sends
    // the same whole number as a number.
    const qint64 priceMinor = prices.value(QLatin1String("price")).toString().toLongLong();
    // An absent flag reads as false, so both must be present and true.
    const bool purchasable = product.value(QLatin1String("is_purchasable")).toBool() &&
                             product.value(QLatin1String("is_in_stock")).toBool();
    return {
        {QStringLiteral("id"), product.value(QLatin1String("id"))},
        {QStringLiteral("name"), product.value(QLatin1String("name"))},
        {QStringLiteral("description"), product.value(QLatin1String("description"))},
        {QStringLiteral("short_description"), product.value(QLatin1String("short_description"))},
        {QStringLiteral("permalink"), product.value(QLatin1String("permalink"))},
        {QStringLiteral("slug"), product.value(QLatin1String("slug"))},
        {QStringLiteral("categories"), categories},
        {QStringLiteral("priceMinor"), priceMinor},
        {QStringLiteral("minorUnit"), prices.value(QLatin1String("currency_minor_unit"))},
        {QStringLiteral("currency"), prices.value(QLatin1String("currency_code"))},
        {QStringLiteral("kind"), kindOf(categories)},
        {QStringLiteral("purchasable"), purchasable},
    };
}

QString CoreCatalogItem::kindOf(const QJsonArray &categories) {
    // The product's own category order decides, not the table's: fun-challenges listed before
    // squad-carry gives "fun".
    for (const QJsonValue &category : categories) {
        const QString slug = category.toObject().value(QLatin1String("slug")).toString();
        for (const auto &[categorySlug, kind] : kindsByCategory) {
            if (slug == QLatin1String(categorySlug))
                return QString::fromLatin1(kind);
        }
    }
    return QStringLiteral("carry");
}

} // namespace quolm::devserver
