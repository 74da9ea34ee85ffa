#include "ui/widgets/ScaledFont.h"

#include <QtMath>

namespace quolm::ui {

QFont ScaledFont::of(const QFont &base, qreal factor, QFont::Weight weight) {
    QFont font = base;
    if (base.pixelSize() > 0)
        font.setPixelSize(qMax(9, qRound(base.pixelSize() * factor)));
    else
        font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

} // namespace quolm::ui
