/*
 * Lays the cards out in equal cells and fixes the view's own height to hold every row. A change of
 * width or font goes through updateGrid, which works out the cell and then calls updateHeight; a
 * change of the model's rows needs updateHeight alone. Clicks reported by the delegate and key
 * presses both end in request, which sends out the product's id.
 */
#include "ui/catalog/ProductGridView.h"

#include "ui/catalog/ProductCardDelegate.h"
#include "ui/catalog/ProductCardLayout.h"
#include "ui/catalog/ProductListModel.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace quolm::ui {

ProductGridView::ProductGridView(QWidget *parent)
    : QListView(parent)
    , m_delegate(new ProductCardDelegate(this)) {
    setItemDelegate(m_delegate);
    setViewMode(QListView::ListMode);
    // Left to right with wrapping makes a list view fill rows like a grid while it stays in list
    // mode.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAttribute(Qt::WA_Hover);
    connect(m_delegate, &ProductCardDelegate::detailsClicked, this, [this](const QModelIndex &index) {
        // The clicked card becomes the current one, so the arrow keys go on from there.
        setCurrentIndex(index);
        request(index);
    });
    updateGrid();
}

void ProductGridView::setModel(QAbstractItemModel *model) {
    // The base class takes the model first, because updateHeight asks model() for the row count.
    QListView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &ProductGridView::updateHeight);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ProductGridView::updateHeight);
    // A filter proxy such as ProductFilter reports a changed filter as rows inserted or removed,
    // so these two keep the height right during a search.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ProductGridView::updateHeight);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ProductGridView::updateHeight);
    updateHeight();
}

QRect ProductGridView::buttonRect(const QModelIndex &index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return ProductCardLayout(visualRect(index), option.font).button();
}

void ProductGridView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex current = currentIndex();
    // Shift and the keypad flag are let through, so Enter on the keypad works too; combinations
    // with Ctrl, Alt or Meta go to the base class.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (current.isValid() && plain &&
        (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) {
        request(current);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ProductGridView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateGrid();
}

bool ProductGridView::viewportEvent(QEvent *event) {
    // A new font size changes the height of every card.
    if (event->type() == QEvent::FontChange)
        updateGrid();
    return QListView::viewportEvent(event);
}

void ProductGridView::updateGrid() {
    // With a viewport 1000 wide, width is 999, which gives 3 columns and cells of 333. Below 300
    // there is still one column, narrower than the least card width.
    const int width = qMax(1, viewport()->width() - 1);
    const int columns = qMax(1, width / ProductCardLayout::minimumCardWidth);
    const QSize cell(width / columns, ProductCardLayout::cellHeight(font()));
    // Setting the grid size lays out all items again, so it is done only for a new size, and the
    // delegate learns that size first.
    if (gridSize() != cell) {
        m_delegate->setCellSize(cell);
        setGridSize(cell);
    }
    updateHeight();
}

void ProductGridView::updateHeight() {
    const QSize cell = gridSize();
    if (!cell.isValid() || !model())
        return;
    const int columns = qMax(1, (viewport()->width() - 1) / qMax(1, cell.width()));
    // Rounds up: 7 products in 3 columns give (7 + 2) / 3 = 3 rows. An empty model still gets the
    // height of one row.
    const int rows = qMax(1, (model()->rowCount() + columns - 1) / columns);
    const int height = rows * cell.height() + frameWidth() * 2;
    // Fixing the height resizes the view, which leads back here through resizeEvent; the
    // comparison ends that round once the height fits.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void ProductGridView::request(const QModelIndex &index) {
    if (index.isValid())
        Q_EMIT detailsRequested(index.data(ProductListModel::IdRole).toLongLong());
}

} // namespace quolm::ui
