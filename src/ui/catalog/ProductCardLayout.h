#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace quolm::ui {

// Where the parts of one product card go inside its grid cell: the kind and
// unit line, the name (two lines at most), the price, the description and
// the details button at the foot. Painting and hit testing both ask it, so
// a click lands on the button it sees.
class ProductCardLayout final {
public:
    static constexpr int minimumCardWidth = 300;
    static constexpr int nameLines = 2;
    static constexpr int descriptionLines = 5;

    ProductCardLayout(const QRect &cell, const QFont &font);

    // The height of every card for that font.
    static int cellHeight(const QFont &font);

    QRect card() const { return m_card; }
    QRect kindLine() const { return m_kindLine; }
    QRect name() const { return m_name; }
    QRect price() const { return m_price; }
    QRect description() const { return m_description; }
    QRect button() const { return m_button; }

    static QFont smallFont(const QFont &font);
    static QFont nameFont(const QFont &font);
    static QFont priceFont(const QFont &font);
    static QFont buttonFont(const QFont &font);

private:
    QRect m_card;
    QRect m_kindLine;
    QRect m_name;
    QRect m_price;
    QRect m_description;
    QRect m_button;
};

} // namespace quolm::ui
