#pragma once

#include "ui/orders/ClientOrder.h"

#include <QAbstractListModel>
#include <QList>

namespace quolm::ui {

// A list model of orders, one row each, that takes a fresh list of the same
// orders in place: a changed order is reported changed, orders new among the
// rest are inserted where they stand (a live event puts one first), and only
// another set of orders resets the list. The current row and the scroll
// position survive a refresh.
class OrderRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = {}) const override;
    const ClientOrder &orderAt(int row) const { return m_rows.at(row); }

protected:
    explicit OrderRowsModel(QObject *parent = nullptr);

    void applyOrders(QList<ClientOrder> next);
    // Every row changed, for these roles (all when empty).
    void emitAllChanged(const QList<int> &roles = {});

    QList<ClientOrder> m_rows;
};

} // namespace quolm::ui
