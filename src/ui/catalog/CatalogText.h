#pragma once

#include <QString>

namespace quolm::ui {

// The price list's own texts: its phrases in the seven languages besides
// English, and the price unit per order or per player and hour.
class CatalogText final {
public:
    // The catalog's phrase in that language; a phrase or a language outside
    // the catalog's table goes through the design system's phrase
    // translation, which gives English back unchanged.
    static QString catalogText(const QString &phrase, const QString &languageCode);
    // "per order" for carry and fun services, "per player / hour" for
    // companions; English for a language outside the interface's eight.
    static QString priceUnitLabel(const QString &languageCode, bool isCompanion);
};

} // namespace quolm::ui
