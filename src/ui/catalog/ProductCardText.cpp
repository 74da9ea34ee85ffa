/*
 * Builds the strings a product card shows from the raw fields of a catalog item. Labels go through
 * the catalog phrases and the amount through the locale's money format; the class keeps no state
 * between calls.
 */
#include "ui/catalog/ProductCardText.h"

#include "ui/catalog/CatalogItem.h"
#include "ui/catalog/CatalogText.h"
#include "ui/i18n/LocaleFormat.h"

namespace quolm::ui {

QString ProductCardText::price(const CatalogItem &item, const QString &languageCode) {
    return LocaleFormat(languageCode).money(item.price(), item.currency);
}

QString ProductCardText::kindLabel(const QString &kind, const QString &languageCode) {
    if (kind == QLatin1String("fun"))
        return CatalogText::catalogText(QStringLiteral("Fun Challenges"), languageCode);
    if (kind == QLatin1String("companion"))
        return CatalogText::catalogText(QStringLiteral("Companions"), languageCode);
    // Any other kind, an empty one included, takes this label.
    return CatalogText::catalogText(QStringLiteral("Squad carry"), languageCode);
}

QString ProductCardText::kindLine(const CatalogItem &item, const QString &languageCode) {
    return kindLabel(item.kind, languageCode) + QStringLiteral(" · ") +
           CatalogText::priceUnitLabel(languageCode, item.kind == QLatin1String("companion"));
}

QString ProductCardText::shortDescription(const QString &description) {
    if (description.size() <= descriptionLimit)
        return description;
    qsizetype cut = descriptionLimit;
    // Reading at(cut) is in range because the text is longer than the limit. When units 179 and
    // 180 form one pair, cut drops to 179 and the whole character goes.
    if (description.at(cut - 1).isHighSurrogate() && description.at(cut).isLowSurrogate())
        --cut;
    return description.left(cut) + QChar(0x2026);
}

} // namespace quolm::ui
