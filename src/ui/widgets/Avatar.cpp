/*
 * Draws the avatar by hand and keeps its accessible name in step with what is set. The setters
 * return early when nothing changes; otherwise they store the value and refresh only what depends
 * on it, the painting, the accessible name or both. The initial is worked out when the name
 * changes, not on each paint.
 */
#include "ui/widgets/Avatar.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/Palette.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(Avatar *avatar) {
    return new QAccessibleWidget(avatar, QAccessible::Graphic);
}

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

Avatar::Avatar(QWidget *parent)
    : QWidget(parent)
    , m_initial(initialOf({})) {
    installAccessibleFactory<Avatar, &accessibleFor>();
    setFixedSize(m_diameter, m_diameter);
    updateAccessibleName();
}

QString Avatar::initialOf(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A character as the reader sees it: a surrogate pair, a letter with its
    // combining marks or a joined emoji sequence stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    // The boundary is an index in UTF-16 units, so it can be more than 1. Upper-casing can
    // lengthen the result too: "ß" becomes "SS".
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

void Avatar::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    m_initial = initialOf(name);
    updateAccessibleName();
    update();
}

void Avatar::setOnline(bool online) {
    if (online == m_online)
        return;
    m_online = online;
    update();
}

// Presence text is spoken, not painted, so no repaint is needed. It is independent of setOnline(),
// so a caller has to change both to keep dot and name in agreement.
void Avatar::setPresenceText(const QString &text) {
    if (text == m_presence)
        return;
    m_presence = text;
    updateAccessibleName();
}

void Avatar::setDiameter(int pixels) {
    pixels = std::max(8, pixels);
    if (pixels == m_diameter)
        return;
    m_diameter = pixels;
    setFixedSize(pixels, pixels);
    update();
}

void Avatar::updateAccessibleName() {
    QStringList parts;
    // Empty parts are left out so no stray comma is read: "Ann" and "Online" give "Ann, Online",
    // "Ann" alone gives "Ann".
    for (const QString &part : {m_name.trimmed(), m_presence}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    setAccessibleName(parts.join(QLatin1String(", ")));
}

void Avatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal size = m_diameter;

    // Inset by half the 1-pixel pen, so the outline is not clipped: at 32 pixels it runs from 0.5
    // to 31.5.
    const QRectF circle(0.5, 0.5, size - 1, size - 1);
    painter.setPen(QPen(withAlpha(palette::accent, 0.4), 1));
    painter.setBrush(withAlpha(palette::accent, 0.18));
    painter.drawEllipse(circle);

    QFont font = this->font();
    font.setPixelSize(std::max(6, int(size * 0.42)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(palette::accent);
    painter.drawText(circle, Qt::AlignCenter, m_initial);

    // The dot sits on the circle's edge, ringed in the surface colour so it
    // stands apart from the circle.
    const qreal dot = std::max<qreal>(6, size * 0.3);
    // At a diameter of 32 the dot is 9.6 pixels wide and starts at 22.4, touching the lower right
    // corner.
    const QRectF dotRect(size - dot, size - dot, dot, dot);
    painter.setPen(QPen(palette::surface, std::max<qreal>(1.5, size / 16.0)));
    painter.setBrush(m_online ? palette::success : palette::textMuted);
    painter.drawEllipse(dotRect.adjusted(0.75, 0.75, -0.75, -0.75));
}

} // namespace quolm::ui
