#pragma once

#include <QString>
#include <QtGlobal>

namespace quolm::ui {

// One product of the price list, normalised from either source: plain-text
// copy in the interface language, a checked link on the website, an exact
// price in minor units and the service kind.
struct CatalogItem {
    qint64 id = 0;
    QString name;
    QString description;
    QString permalink;
    qint64 priceMinor = 0;
    int minorUnit = 2;
    QString currency;
    // "carry", "companion" or "fun" when derived; a source's own kind as sent.
    QString kind;
    bool purchasable = true;

    // priceMinor divided by 10 to the power minorUnit: 1999 with 2 is 19.99.
    double price() const;

    bool operator==(const CatalogItem &) const = default;
};

} // namespace quolm::ui
