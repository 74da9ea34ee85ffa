#include "ui/widgets/ProgressBar.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/ProgressBarAccessible.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(ProgressBar *bar) {
    return new ProgressBarAccessible(bar);
}

// Half a root text size: 8 px at the standard size, thicker with larger text.
int trackHeight() {
    return std::max(4, int(std::lround(Theme::rootTextSize() * 0.5)));
}

} // namespace

ProgressBar::ProgressBar(QWidget *parent)
    : QWidget(parent) {
    installAccessibleFactory<ProgressBar, &accessibleFor>();
    setProperty("role", QStringLiteral("progressBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ProgressBar::clamped(double percent) {
    if (std::isnan(percent))
        return 0;
    return std::clamp(percent, 0.0, 100.0);
}

void ProgressBar::setValue(double percent) {
    const double value = clamped(percent);
    if (value == m_value)
        return;
    m_value = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ProgressBar::sizeHint() const {
    const int height = trackHeight();
    return {height * 20, height};
}

QSize ProgressBar::minimumSizeHint() const {
    const int height = trackHeight();
    return {height * 2, height};
}

void ProgressBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect());
    const qreal radius = track.height() / 2.0;
    painter.setBrush(palette::border);
    painter.drawRoundedRect(track, radius, radius);
    if (m_value <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(track.width() * m_value / 100.0);
    // A sliver narrower than the track is high still reads as a round dot.
    if (fill.width() < track.height())
        fill.setWidth(std::min(track.width(), track.height()));
    painter.setBrush(palette::accent);
    painter.drawRoundedRect(fill, radius, radius);
}

} // namespace quolm::ui
