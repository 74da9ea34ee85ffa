/*
 * Maps a UI language code to the store's own by exact, case-sensitive comparison: two Chinese
 * codes are rewritten, six others pass unchanged, the rest give nullopt.
 */
#include "native/brand_http/CatalogLocale.h"

namespace quolm::brand {

std::optional<QString> CatalogLocale::storeLanguage(const QString &locale) {
    if (locale == QLatin1String("zh-CN"))
        return QStringLiteral("zh-hans");
    if (locale == QLatin1String("zh-TW"))
        return QStringLiteral("zh-hant");
    for (const char *same : {"en", "es", "ja", "ko", "ms", "ru"}) {
        if (locale == QLatin1String(same))
            return locale;
    }
    return std::nullopt;
}

} // namespace quolm::brand
