#include "ui/i18n/PanelLanguage.h"

namespace quolm::ui {

QString PanelLanguage::normalise(const QString &tag, const QStringList &supportedCodes) {
    const QString lower = tag.toLower();
    if (lower == QLatin1String("zh-tw") || lower == QLatin1String("zh-hk") ||
        lower.startsWith(QLatin1String("zh-hant")))
        return QStringLiteral("zh-TW");
    if (lower.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh-CN");
    const QString base = lower.section(QLatin1Char('-'), 0, 0);
    for (const QString &code : supportedCodes) {
        if (code.compare(base, Qt::CaseInsensitive) == 0)
            return code;
    }
    return QStringLiteral("en");
}

} // namespace quolm::ui
