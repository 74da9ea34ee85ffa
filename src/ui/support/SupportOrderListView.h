#pragma once

#include <QListView>

namespace quolm::ui {

class SupportOrderCardDelegate;
class SupportOrderListModel;

// The list of order cards of the support orders tab. Each card has one
// action, its contact button: a click on it, or Enter, Return or Space on
// the current card, asks for the order's support conversation. A disabled
// button opens by neither; a click elsewhere on a card only makes it
// current.
class SupportOrderListView final : public QListView {
    Q_OBJECT
public:
    explicit SupportOrderListView(SupportOrderListModel &model, QWidget *parent = nullptr);

    // The contact button on the card of index, in viewport coordinates.
    QRect buttonRect(const QModelIndex &index) const;

Q_SIGNALS:
    void contactRequested(const QString &orderId);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void contact(const QModelIndex &index);

    SupportOrderListModel &m_model;
    SupportOrderCardDelegate *m_delegate;
};

} // namespace quolm::ui
