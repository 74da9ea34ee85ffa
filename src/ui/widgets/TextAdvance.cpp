#include "ui/widgets/TextAdvance.h"

#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace quolm::ui {

int TextAdvance::of(const QFont &font, const QString &text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

} // namespace quolm::ui
