/*
 * Works out where the parts of a product card lie within its grid cell. The constructor hands out
 * rows from the top and sets the button at the bottom, while cellHeight() adds up the same heights
 * and gaps beforehand, so a change to one needs the matching change in the other.
 */
#include "ui/catalog/ProductCardLayout.h"

#include "ui/widgets/ScaledFont.h"

#include <QFontMetrics>

namespace quolm::ui {
namespace {

constexpr int cellGap = 12;
constexpr int padding = 16;
constexpr int lineGap = 8;
constexpr int buttonPadding = 8;

int lines(const QFont &font, int count) {
    return QFontMetrics(font).lineSpacing() * count;
}

int buttonHeight(const QFont &font) {
    return QFontMetrics(ProductCardLayout::buttonFont(font)).height() + buttonPadding * 2;
}

} // namespace

QFont ProductCardLayout::smallFont(const QFont &font) {
    return ScaledFont::of(font, 0.8, QFont::Medium);
}

QFont ProductCardLayout::nameFont(const QFont &font) {
    return ScaledFont::of(font, 1.05, QFont::DemiBold);
}

QFont ProductCardLayout::priceFont(const QFont &font) {
    return ScaledFont::of(font, 1.3, QFont::Bold);
}

QFont ProductCardLayout::buttonFont(const QFont &font) {
    return ScaledFont::of(font, 0.9, QFont::DemiBold);
}

int ProductCardLayout::cellHeight(const QFont &font) {
    // Besides text and button this is 84 pixels: 32 of padding, 40 of line gaps and the 12 of
    // cellGap.
    return padding * 2 + QFontMetrics(smallFont(font)).height() + lineGap + lines(nameFont(font), nameLines) +
           lineGap + QFontMetrics(priceFont(font)).height() + lineGap +
           lines(smallFont(font), descriptionLines) + lineGap * 2 + buttonHeight(font) + cellGap;
}

// The gap comes off the right and bottom only, which keeps neighbouring cards 12 apart: a cell 300
// wide gives a card of 288.
ProductCardLayout::ProductCardLayout(const QRect &cell, const QFont &font)
    : m_card(cell.adjusted(0, 0, -cellGap, -cellGap)) {
    const QRect inner = m_card.adjusted(padding, padding, -padding, -padding);
    int top = inner.top();
    const auto take = [&top, &inner](int height) {
        const QRect line(inner.left(), top, inner.width(), height);
        top += height + lineGap;
        return line;
    };
    m_kindLine = take(QFontMetrics(smallFont(font)).height());
    m_name = take(lines(nameFont(font), nameLines));
    m_price = take(QFontMetrics(priceFont(font)).height());
    m_description = take(lines(smallFont(font), descriptionLines));
    const int height = buttonHeight(font);
    // QRect::bottom() is the last row inside, hence the 1. Extra cell height ends up above the
    // button.
    m_button = QRect(inner.left(), inner.bottom() + 1 - height, inner.width(), height);
}

} // namespace quolm::ui
