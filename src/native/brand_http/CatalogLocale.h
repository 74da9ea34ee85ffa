#pragma once

#include <QString>

#include <optional>

namespace quolm::brand {

// The UI language codes the website store knows, and the `lang` value each
// one is asked for with.
class CatalogLocale {
public:
    // The answer locale when the caller names none.
    static QString defaultLocale() { return QStringLiteral("en"); }

    // The store's `lang` value for a UI language code; nullopt for any code
    // the store does not serve. The match is exact: "EN" and "zh-cn" are not
    // the codes the UI layer sends, so they are refused rather than guessed.
    static std::optional<QString> storeLanguage(const QString &locale);
};

} // namespace quolm::brand
