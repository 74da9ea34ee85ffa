#include "ui/widgets/ToggleSwitch.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonAccessible.h"
#include "ui/widgets/Palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quolm::ui {
namespace {

// The switch track scales with the text so that large text sizes keep it in
// proportion.
QSizeF trackSize(const QFontMetrics &metrics) {
    const qreal height = std::max<qreal>(20, metrics.height() * 1.15);
    return {height * 1.8, height};
}

constexpr int focusRing = 2;
constexpr int gap = 10;

// A switch is heard as a check box whose "Toggle" is the person's click, so
// the setting behind it changes as it does by mouse or keyboard.
QAccessibleInterface *accessibleFor(ToggleSwitch *toggle) {
    return new ButtonAccessible(toggle, QAccessible::CheckBox, ButtonAccessible::Meaning::Checked,
                                QAccessibleActionInterface::toggleAction());
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent) {
    installAccessibleFactory<ToggleSwitch, &accessibleFor>();
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setProperty("role", QStringLiteral("toggle"));
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateDescription();
        updateGeometry();
    });
}

void ToggleSwitch::setStateTexts(const QString &onText, const QString &offText) {
    m_onText = onText;
    m_offText = offText;
    updateDescription();
    updateGeometry();
    update();
}

QSize ToggleSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    const QSizeF track = trackSize(metrics);
    const int textWidth = std::max(metrics.horizontalAdvance(m_onText), metrics.horizontalAdvance(m_offText));
    const int width = int(track.width()) + 2 * focusRing + (textWidth > 0 ? gap + textWidth : 0);
    const int height = std::max(int(track.height()), metrics.height()) + 2 * focusRing;
    return {width, height};
}

bool ToggleSwitch::hitButton(const QPoint &pos) const {
    // The state text is part of the control: clicking it toggles too.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled controls keep their layout and fade to 40 %.
    if (!isEnabled())
        painter.setOpacity(0.4);

    const QFontMetrics metrics(font());
    const QSizeF size = trackSize(metrics);
    const QRectF track(focusRing, (height() - size.height()) / 2.0, size.width(), size.height());
    const qreal radius = track.height() / 2.0;

    if (hasFocus()) {
        painter.setPen(QPen(palette::accent, focusRing));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    painter.setPen(isChecked() ? Qt::NoPen : QPen(palette::border, 1));
    painter.setBrush(isChecked() ? (underMouse() && isEnabled() ? palette::accentHover : palette::accent)
                                 : palette::surfaceRaised);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobMargin = 3;
    const qreal knobSize = track.height() - 2 * knobMargin;
    const qreal knobX = isChecked() ? track.right() - knobMargin - knobSize : track.left() + knobMargin;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette::bg : palette::textMuted);
    painter.drawEllipse(QRectF(knobX, track.top() + knobMargin, knobSize, knobSize));

    const QString text = stateText();
    if (!text.isEmpty()) {
        painter.setPen(isChecked() ? palette::text : palette::textMuted);
        const QRectF textRect(track.right() + gap, 0, width() - track.right() - gap, height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

void ToggleSwitch::updateDescription() {
    // Screen readers hear the state as text as well as the checked state.
    setAccessibleDescription(stateText());
    update();
}

} // namespace quolm::ui
