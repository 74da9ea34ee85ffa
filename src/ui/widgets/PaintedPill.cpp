#include "ui/widgets/PaintedPill.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>

namespace quolm::ui {

int PaintedPill::draw(QPainter &painter, int right, int centreY, const QString &text, const QColor &fill,
                      const QColor &ink, const QFont &font) {
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 6;
    const int width = qMax(metrics.horizontalAdvance(text) + 16, height);
    const QRect pill(right - width, centreY - height / 2, width, height);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, height / 2.0, height / 2.0);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
    return pill.left();
}

} // namespace quolm::ui
