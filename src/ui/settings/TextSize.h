#pragma once

#include <QString>
#include <QStringList>

namespace quolm::ui {

// The text-size preference: its four values, their labels, and the root text
// size each one sets. Every other size of the style sheets is a multiple of
// the root size.
class TextSize final {
public:
    static inline const QString smallSize = QStringLiteral("small");
    static inline const QString standardSize = QStringLiteral("standard");
    static inline const QString largeSize = QStringLiteral("large");
    static inline const QString extraLargeSize = QStringLiteral("xlarge");

    // Wide windows get a slightly larger standard size: at this width and
    // above "standard" reads 18 px instead of 16.
    static constexpr int wideWindowWidth = 1800;

    // In the order the selector lists them.
    static const QStringList &values();
    // Anything outside the four values is "standard".
    static QString resolve(const QString &stored);
    static QString labelKey(const QString &value);
    static double rootPixels(const QString &value, int windowWidth);
};

} // namespace quolm::ui
