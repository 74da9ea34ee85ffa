#include "ui/settings/TextSize.h"

namespace quolm::ui {

const QStringList &TextSize::values() {
    static const QStringList all{smallSize, standardSize, largeSize, extraLargeSize};
    return all;
}

QString TextSize::resolve(const QString &stored) {
    return values().contains(stored) ? stored : standardSize;
}

QString TextSize::labelKey(const QString &value) {
    const QString resolved = resolve(value);
    if (resolved == smallSize)
        return QStringLiteral("settings.fontSizeSmall");
    if (resolved == largeSize)
        return QStringLiteral("settings.fontSizeLarge");
    if (resolved == extraLargeSize)
        return QStringLiteral("settings.fontSizeXLarge");
    return QStringLiteral("settings.fontSizeStandard");
}

double TextSize::rootPixels(const QString &value, int windowWidth) {
    const QString resolved = resolve(value);
    if (resolved == smallSize)
        return 14.4;
    if (resolved == largeSize)
        return 20.8;
    if (resolved == extraLargeSize)
        return 24.0;
    return windowWidth >= wideWindowWidth ? 18.0 : 16.0;
}

} // namespace quolm::ui
