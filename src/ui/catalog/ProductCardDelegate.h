#pragma once

#include <QStyledItemDelegate>

namespace quolm::ui {

// Paints one product of the price list as a card: its kind and price unit,
// name, price, the start of its description and the details button, tinted
// by the product's kind; fun challenges get the challenge button. One
// delegate paints every card; there is no widget per product.
class ProductCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProductCardDelegate(QObject *parent = nullptr);

    // The button's text ("View details" in the interface language).
    void setButtonText(const QString &text) { m_buttonText = text; }
    // The grid cell every card fills.
    void setCellSize(const QSize &size) { m_cellSize = size; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The colour of a product kind.
    static QColor kindColour(const QString &kind);

Q_SIGNALS:
    void detailsClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QString m_buttonText;
    QSize m_cellSize;
};

} // namespace quolm::ui
