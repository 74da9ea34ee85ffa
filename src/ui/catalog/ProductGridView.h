#pragma once

#include <QListView>

namespace quolm::ui {

class ProductCardDelegate;

// The product cards in a grid that fills the width: as many columns as
// cards of the least width fit, every card of one height. The grid is as
// tall as its rows of cards: the page around it scrolls, not the grid. The
// arrow keys move between cards; Enter, Return or Space, or a click on a
// card's button, ask for its details.
class ProductGridView final : public QListView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget *parent = nullptr);

    ProductCardDelegate &delegate() const { return *m_delegate; }
    void setModel(QAbstractItemModel *model) override;
    // The details button of the card at index, in viewport coordinates.
    QRect buttonRect(const QModelIndex &index) const;

Q_SIGNALS:
    void detailsRequested(qint64 productId);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateGrid();
    void updateHeight();
    void request(const QModelIndex &index);

    ProductCardDelegate *m_delegate;
};

} // namespace quolm::ui
