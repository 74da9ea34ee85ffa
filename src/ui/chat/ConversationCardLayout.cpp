/*
 * Computes the rectangles and fonts of a conversation card from its row and base font. The
 * constructor stacks the order line, the package line and the buttons from the top down, and
 * sizeHint adds up the same heights and gaps, so a change to one needs the same change in the
 * other. The static line helpers divide a button that the caller passes in, while channelAt tests
 * a point against the stored button rectangles.
 */
#include "ui/chat/ConversationCardLayout.h"

#include "ui/widgets/ScaledFont.h"

#include <QFontMetrics>

namespace quolm::ui {
namespace {

// Left free at the bottom of the row, so that neighbouring cards stay apart; sizeHint adds it and
// the constructor takes it off again.
constexpr int cardGap = 8;
constexpr int padding = 14;
constexpr int lineGap = 6;
constexpr int buttonGap = 8;
constexpr int buttonPadding = 10;
constexpr int buttonLineGap = 4;
// The status pill stands a little taller than its text.
constexpr int pillExtra = 6;

int buttonHeight(const QFont &font) {
    return buttonPadding * 2 + QFontMetrics(ConversationCardLayout::nameFont(font)).height() + buttonLineGap +
           QFontMetrics(ConversationCardLayout::smallFont(font)).height();
}

} // namespace

QFont ConversationCardLayout::smallFont(const QFont &font) {
    return ScaledFont::of(font, 0.8, QFont::Normal);
}

QFont ConversationCardLayout::titleFont(const QFont &font) {
    return ScaledFont::of(font, 1.1, QFont::DemiBold);
}

QFont ConversationCardLayout::nameFont(const QFont &font) {
    return ScaledFont::of(font, 0.9, QFont::DemiBold);
}

QSize ConversationCardLayout::sizeHint(const QFont &font) {
    const int orderLine = QFontMetrics(smallFont(font)).height() + pillExtra;
    const int packageLine = QFontMetrics(titleFont(font)).height();
    return {360,
            padding * 2 + orderLine + lineGap + packageLine + lineGap * 2 + buttonHeight(font) + cardGap};
}

ConversationCardLayout::ConversationCardLayout(const QRect &row, const QFont &font)
    : m_card(row.adjusted(0, 0, 0, -cardGap)) {
    const QRect inner = m_card.adjusted(padding, padding, -padding, -padding);
    const int orderHeight = QFontMetrics(smallFont(font)).height() + pillExtra;
    m_orderLine = QRect(inner.left(), inner.top(), inner.width(), orderHeight);
    // bottom() is the last pixel row inside a QRect, so + 1 gives the first one below it.
    m_packageLine = QRect(inner.left(), m_orderLine.bottom() + 1 + lineGap, inner.width(),
                          QFontMetrics(titleFont(font)).height());
    const int top = m_packageLine.bottom() + 1 + lineGap * 2;
    const int width = (inner.width() - buttonGap) / 2;
    const int height = buttonHeight(font);
    m_team = QRect(inner.left(), top, width, height);
    // Placed from the right edge, so a pixel lost in halving widens the gap: an inner width of 331
    // gives two buttons of 161 with 9 between them.
    m_support = QRect(inner.right() + 1 - width, top, width, height);
}

QRect ConversationCardLayout::button(const QString &channel) const {
    // Any channel other than "support" gets the team button.
    return channel == QLatin1String("support") ? m_support : m_team;
}

QRect ConversationCardLayout::upperLine(const QRect &button, const QFont &font) {
    const QRect inner = button.adjusted(buttonPadding, buttonPadding, -buttonPadding, -buttonPadding);
    return {inner.left(), inner.top(), inner.width(), QFontMetrics(nameFont(font)).height()};
}

QRect ConversationCardLayout::lowerLine(const QRect &button, const QFont &font) {
    const QRect upper = upperLine(button, font);
    return {upper.left(), upper.bottom() + 1 + buttonLineGap, upper.width(),
            QFontMetrics(smallFont(font)).height()};
}

QString ConversationCardLayout::channelAt(const QPoint &point) const {
    if (m_team.contains(point))
        return QStringLiteral("team");
    if (m_support.contains(point))
        return QStringLiteral("support");
    return {};
}

} // namespace quolm::ui
