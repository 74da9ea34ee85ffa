#pragma once

#include <QStyledItemDelegate>

namespace quolm::ui {

// Paints one order of the orders list as a card: the order number, the
// status on a pill coloured by its status class, the package, the creation
// date and who is assigned, the unread count and the details hint. One
// delegate paints every row; there is no widget per order.
class OrderCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OrderCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The pill colour of a status class ("status-completed", …).
    static QColor statusColour(const QString &statusClass);
};

} // namespace quolm::ui
