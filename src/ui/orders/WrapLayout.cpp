/*
 * Flows items into rows and derives the layout's height from its width. arrange() does both the
 * measuring for heightForWidth() and the placing for setGeometry(), so the two break rows at the
 * same items.
 */
#include "ui/orders/WrapLayout.h"

#include <QWidget>

namespace quolm::ui {

WrapLayout::WrapLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt() answers null once the list is empty, which ends the loop.
WrapLayout::~WrapLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem *WrapLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

// Room for the largest single item is enough, because the others can wrap below it.
QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Empty items, such as those of hidden widgets, take neither width nor gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. With width 100 and gap 8, a 50 wide item
        // puts the next at 58: 42 still fits, 43 wraps. The first item of a row never wraps,
        // however wide it is.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        rowHeight = qMax(rowHeight, hint.height());
    }
    const QMargins margins = contentsMargins();
    // Measured from the top of rect, so the top margin is already in y; no gap follows the last
    // row.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace quolm::ui
