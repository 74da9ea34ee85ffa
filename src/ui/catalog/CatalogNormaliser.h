#pragma once

#include "ui/catalog/Catalog.h"
#include "ui/catalog/PermalinkSanitiser.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>

namespace quolm {
class Clock;
}

namespace quolm::ui {

// Either source of the price list (the Host's reading of the website store,
// or the core API's catalog) as one Catalog in one interface language.
// Accepts a list of products, or an object whose `items` is that list (and
// which may carry `updatedAt`); a product may use the core API's field names
// or the store's. A product link off the website fails the whole catalog, so
// that every link the price list holds can be opened; a product without a
// usable id, price, minor unit or currency is left out without a word.
class CatalogNormaliser final {
public:
    CatalogNormaliser(QUrl websiteOrigin, const Clock &clock);

    // Raises Failure("INVALID_BRAND_URL") for a link off the website, and
    // Failure("INVALID_URL") for a link that is no absolute URL (an empty
    // one included).
    Catalog normaliseCatalog(const QJsonValue &source,
                             const QString &languageCode = QStringLiteral("en")) const;

private:
    QString now() const;

    PermalinkSanitiser m_permalinks;
    const Clock &m_clock;
};

} // namespace quolm::ui
