#pragma once

#include <QStyledItemDelegate>

namespace quolm::ui {

// Paints one order of the support orders tab as a card: the order number,
// the package, the status and creation date, and the contact button with
// the unread support badge, dimmed while the order has no support channel.
// The current card wears the focus ring on its button, the one action it
// has. One delegate paints every row; a click on the button is reported,
// whether it is enabled is the view's to judge.
class SupportOrderCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SupportOrderCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The button of the card of index drawn in rect, as paint places it.
    static QRect buttonRect(const QRect &rect, const QFont &font, const QModelIndex &index);

Q_SIGNALS:
    void buttonClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace quolm::ui
