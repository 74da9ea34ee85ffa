/*
 * Builds a Catalog from loosely typed JSON in two passes. The first goes over every product,
 * sanitises its link, which may throw, and makes the rest a Candidate or drops it; the second
 * converts the HTML copy of those kept, in source order. Several fields have two spellings, and
 * the core API's is tried before the store's. A missing currency or minor unit gets a default, but
 * one that is present and unusable drops the product.
 */
#include "ui/catalog/CatalogNormaliser.h"

#include "common/Clock.h"
#include "common/SafeInteger.h"
#include "ui/catalog/CatalogKind.h"
#include "ui/catalog/CatalogNumber.h"
#include "ui/catalog/HtmlText.h"
#include "ui/catalog/ProductField.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <utility>

namespace quolm::ui {
namespace {

// Any other shape ends as an empty array, so it gives a catalog without products and not a
// failure.
QJsonArray productsOf(const QJsonValue &source) {
    if (source.isArray())
        return source.toArray();
    return source.toObject().value(QLatin1String("items")).toArray();
}

// Numbers and numeric text are treated alike: 1999 and "1999" give the same result.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 min) {
    const std::optional<QJsonValue> number = CatalogNumber::from(value);
    return number ? SafeInteger::from(*number, min) : std::nullopt;
}

// The first non-empty text of the sources, else "USD". A source that is
// there but holds no text gives no currency at all.
QString currencyOf(const QJsonObject &product, const QJsonObject &prices) {
    // An empty currency falls through to currency_code. A currency of 5 does not: the answer is
    // then empty even if currency_code is "EUR", and isCurrencyCode() makes candidateOf() drop the
    // product.
    for (const QJsonValue &value :
         {product.value(QLatin1String("currency")), prices.value(QLatin1String("currency_code"))}) {
        if (!ProductField::isPresent(value) || value == QJsonValue(QString()))
            continue;
        return value.isString() ? value.toString() : QString();
    }
    return QStringLiteral("USD");
}

// Lower case is refused and not raised: "USD" passes, "usd" does not.
bool isCurrencyCode(const QString &text) {
    if (text.size() != 3)
        return false;
    for (const QChar c : text) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

bool purchasableOf(const QJsonObject &product) {
    const QJsonValue own = product.value(QLatin1String("purchasable"));
    if (ProductField::isPresent(own))
        return ProductField::truthy(own);
    // Only an explicit false counts against the product, so a missing field leaves it purchasable;
    // one false of the two is enough to rule it out.
    return product.value(QLatin1String("is_purchasable")) != QJsonValue(false) &&
           product.value(QLatin1String("is_in_stock")) != QJsonValue(false);
}

// One product with every field but its copy, which is converted only for
// the products kept.
struct Candidate {
    // Its name and description stay empty until normaliseCatalog() converts the two HTML texts
    // below.
    CatalogItem item;
    QString nameHtml;
    QString descriptionHtml;
};

std::optional<Candidate> candidateOf(const QJsonObject &product, QString permalink) {
    const QJsonObject prices = product.value(QLatin1String("prices")).toObject();
    const std::optional<qint64> id = wholeNumber(product.value(QLatin1String("id")), 1);
    const std::optional<qint64> priceMinor =
        wholeNumber(ProductField::firstPresent(
                        {product.value(QLatin1String("priceMinor")), prices.value(QLatin1String("price"))}),
                    0);
    const QJsonValue minorUnitSource = ProductField::firstPresent(
        {product.value(QLatin1String("minorUnit")), prices.value(QLatin1String("currency_minor_unit"))});
    // The 2 stands only when neither source gives a unit. A value that is no number or lies
    // outside the range becomes none, since a guess would misstate the price: 1999 is 19.99 with 2
    // but 1999 with 0.
    std::optional<int> minorUnit = 2;
    if (ProductField::isPresent(minorUnitSource)) {
        const std::optional<QJsonValue> number = CatalogNumber::from(minorUnitSource);
        minorUnit = number ? SafeInteger::between(*number, 0, 4) : std::nullopt;
    }
    const QString currency = currencyOf(product, prices);
    if (!id || !priceMinor || !minorUnit || !isCurrencyCode(currency))
        return std::nullopt;

    Candidate candidate;
    candidate.item.id = *id;
    candidate.item.permalink = std::move(permalink);
    candidate.item.priceMinor = *priceMinor;
    candidate.item.minorUnit = *minorUnit;
    candidate.item.currency = currency;
    candidate.item.kind = CatalogKind::of(product);
    candidate.item.purchasable = purchasableOf(product);
    candidate.nameHtml = ProductField::text(product.value(QLatin1String("name")));
    candidate.descriptionHtml = ProductField::text(product.value(QLatin1String("description")));
    // The test looks at the raw HTML, so a description of markup without any words does not bring
    // in the short one.
    if (candidate.descriptionHtml.isEmpty())
        candidate.descriptionHtml = ProductField::text(product.value(QLatin1String("short_description")));
    return candidate;
}

} // namespace

// The clock is held by reference and must outlive this object and its copies.
CatalogNormaliser::CatalogNormaliser(QUrl websiteOrigin, const Clock &clock)
    : m_permalinks(std::move(websiteOrigin))
    , m_clock(clock) {}

Catalog CatalogNormaliser::normaliseCatalog(const QJsonValue &source, const QString &languageCode) const {
    // Every link is checked before any product is kept or dropped: one bad
    // link fails the catalog, whatever else is wrong with its product.
    QList<Candidate> candidates;
    for (const QJsonValue &entry : productsOf(source)) {
        // An entry that is no object becomes an empty product, and its link is still put through
        // the check below, not skipped.
        const QJsonObject product = entry.toObject();
        QString permalink = m_permalinks.sanitise(
            ProductField::text(product.value(QLatin1String("permalink"))), languageCode);
        if (std::optional<Candidate> candidate = candidateOf(product, std::move(permalink)))
            candidates.append(std::move(*candidate));
    }

    Catalog catalog;
    catalog.locale = languageCode;
    // For a bare list toObject() is empty, so updatedAt falls back to the clock.
    const QJsonValue updatedAt = source.toObject().value(QLatin1String("updatedAt"));
    catalog.updatedAt =
        updatedAt.isString() && !updatedAt.toString().isEmpty() ? updatedAt.toString() : now();
    catalog.items.reserve(candidates.size());
    for (Candidate &candidate : candidates) {
        candidate.item.name = HtmlText::plainText(candidate.nameHtml, languageCode);
        candidate.item.description = HtmlText::plainText(candidate.descriptionHtml, languageCode);
        catalog.items.append(std::move(candidate.item));
    }
    return catalog;
}

QString CatalogNormaliser::now() const {
    // UTC with milliseconds: 0 gives "1970-01-01T00:00:00.000Z".
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace quolm::ui
