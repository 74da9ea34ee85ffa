/*
 * Works out where the parts of an order card go, from the row rectangle, the base font and the
 * button's texts. The constructor takes the gap off the row, places the button, and gives the
 * three text lines the width left beside it, so the button has to come first. The size hint adds
 * up the same fonts and spacings separately, so a change to how the lines stack belongs in both.
 */
#include "ui/support/SupportOrderCardLayout.h"

#include "ui/widgets/ScaledFont.h"
#include "ui/widgets/TextAdvance.h"

#include <QFontMetrics>

namespace quolm::ui {
namespace {

constexpr int cardGap = 8;
constexpr int padding = 14;
constexpr int lineGap = 6;
constexpr int textToButton = 12;
constexpr int buttonPadding = 12;
constexpr int badgeGap = 8;

} // namespace

QFont SupportOrderCardLayout::smallFont(const QFont &font) {
    return ScaledFont::of(font, 0.8, QFont::DemiBold);
}

QFont SupportOrderCardLayout::titleFont(const QFont &font) {
    return ScaledFont::of(font, 1.1, QFont::DemiBold);
}

QFont SupportOrderCardLayout::buttonFont(const QFont &font) {
    return ScaledFont::of(font, 0.9, QFont::DemiBold);
}

int SupportOrderCardLayout::badgeWidth(const QString &badge, const QFont &font) {
    if (badge.isEmpty())
        return 0;
    // As PaintedPill draws it: the text and its margins, never narrower than
    // it is tall.
    const QFontMetrics metrics(smallFont(font));
    // With a font height of 14, a text 7 wide gives 7 + 16 = 23, while one 3 wide is raised to 14
    // + 6 = 20.
    return qMax(metrics.horizontalAdvance(badge) + 16, metrics.height() + 6);
}

QSize SupportOrderCardLayout::sizeHint(const QFont &font) {
    // With line heights of 12, 18 and 16 this is 28 + 12 + 6 + 18 + 6 + 16 + 8 = 94.
    const int height = padding * 2 + QFontMetrics(smallFont(font)).height() + lineGap +
                       QFontMetrics(titleFont(font)).height() + lineGap + QFontMetrics(font).height() +
                       cardGap;
    return {360, height};
}

SupportOrderCardLayout::SupportOrderCardLayout(const QRect &row, const QFont &font, const QString &buttonText,
                                               const QString &badge)
    : m_card(row.adjusted(0, 0, 0, -cardGap)) {
    const QRect inner = m_card.adjusted(padding, padding, -padding, -padding);
    const QFontMetrics label(buttonFont(font));
    const int badgeSpace = badge.isEmpty() ? 0 : badgeWidth(badge, font) + badgeGap;
    // A long translation elides inside the button rather than crowding out
    // the order it belongs to.
    const int textAdvance = TextAdvance::of(buttonFont(font), buttonText);
    // In a row 360 wide the inner width is 332, so the button stops at 166 even if its text alone
    // needs 200.
    const int width = qMin(buttonPadding * 2 + textAdvance + badgeSpace, inner.width() / 2);
    const int height = qMin(inner.height(), label.height() + buttonPadding * 2);
    // QRect::right() is the last pixel inside, hence the + 1: an inner right() of 345 and a width
    // of 166 put the left edge at 180.
    m_button = QRect(inner.right() + 1 - width, inner.center().y() - height / 2, width, height);
    m_buttonText = m_button.adjusted(buttonPadding, 0, -buttonPadding - badgeSpace, 0);

    // Continuing that example, the lines get 180 - 12 - 14 = 154; a very narrow row gives 0 and
    // not a negative width.
    const int textWidth = qMax(0, m_button.left() - textToButton - inner.left());
    m_numberLine = QRect(inner.left(), inner.top(), textWidth, QFontMetrics(smallFont(font)).height());
    m_packageLine = QRect(inner.left(), m_numberLine.bottom() + 1 + lineGap, textWidth,
                          QFontMetrics(titleFont(font)).height());
    m_statusLine =
        QRect(inner.left(), m_packageLine.bottom() + 1 + lineGap, textWidth, QFontMetrics(font).height());
}

} // namespace quolm::ui
