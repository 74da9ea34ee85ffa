#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

namespace quolm::ui {

// A pill painted into a row (a status, an unread count): its text centred
// on a fully rounded fill, at least as wide as it is tall, so a single digit
// stands in a circle.
class PaintedPill final {
public:
    // Right-aligned against right, centred on centreY; answers the pill's
    // left edge.
    static int draw(QPainter &painter, int right, int centreY, const QString &text, const QColor &fill,
                    const QColor &ink, const QFont &font);
};

} // namespace quolm::ui
