#pragma once

#include <QStyledItemDelegate>

namespace quolm::ui {

// Paints one order of the messages view as a card: the order number and
// status, the package, and a button for each channel with its last message,
// its time and the unread badge. A card with unread messages stands out; the
// current action of the current card wears the focus ring. One delegate
// paints every row; a click on an enabled button is reported, a click on a
// disabled one is swallowed.
class ConversationCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ConversationCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void actionClicked(const QModelIndex &index, const QString &channel);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace quolm::ui
