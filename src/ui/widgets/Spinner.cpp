#include "ui/widgets/Spinner.h"

#include "ui/widgets/Palette.h"
#include "ui/widgets/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quolm::ui {
namespace {

constexpr int stepDegrees = 30;
constexpr int stepMs = 80;

} // namespace

Spinner::Spinner(QWidget *parent)
    : QWidget(parent) {
    setProperty("role", QStringLiteral("spinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + stepDegrees) % 360;
        update();
    });
}

QSize Spinner::sizeHint() const {
    // As tall as a line of body text.
    const int side = std::max(16, int(std::lround(Theme::rootTextSize() * 1.25)));
    return {side, side};
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, width() / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(palette::border, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(palette::accent, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace quolm::ui
