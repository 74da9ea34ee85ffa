#pragma once

#include "ui/orders/ClientOrder.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;

// The customer's service orders as the core API lists them, the selected
// order, and whether the order service could be reached at the last try.
// Every result is dropped when the session generation moved while it was on
// its way; failures keep the last list and only clear the reachable flag.
class OrderStore final : public QObject {
    Q_OBJECT
public:
    explicit OrderStore(CoreApi &api, QObject *parent = nullptr);

    const QList<ClientOrder> &orders() const { return m_orders; }
    const std::optional<QString> &selectedOrderId() const { return m_selected; }
    // The list entry with the selected id: it follows every refresh. None
    // when nothing is selected or the selected order is not listed.
    std::optional<ClientOrder> selectedOrder() const;
    const ClientOrder *find(const QString &orderId) const;
    bool reachable() const { return m_reachable; }
    bool loading() const { return m_loading; }
    bool inService() const;

    // GET /api/v1/client/orders: replaces the list and marks the service
    // reachable, or marks it unreachable and keeps the list.
    QCoro::Task<> loadAll();
    // GET /api/v1/client/orders/{id}: replaces that order in the list; an
    // order that is not listed is not added.
    QCoro::Task<> refreshOne(QString orderId);
    // A live "order.updated" or "assignment.updated": fetches that order and
    // puts it in place of the listed copy, or first when it is new.
    QCoro::Task<> applyOrderEvent(QJsonObject event);
    void selectOrder(std::optional<QString> orderId);
    // The account changed: nothing of the previous one stays.
    void resetOrders();

Q_SIGNALS:
    void changed();
    void reachableChanged(bool reachable);
    // A live event replaced or added an order; previous is the copy the list
    // held before, if any.
    void orderEventApplied(const std::optional<ClientOrder> &previous, const ClientOrder &current);

private:
    // GET /api/v1/client/orders/{id} and its "order"; none on any failure or
    // when the session moved on.
    QCoro::Task<std::optional<ClientOrder>> fetchOne(QString orderId);
    qsizetype indexOf(const QString &orderId) const;
    void setLoading(bool loading);
    void setReachable(bool reachable);

    CoreApi &m_api;
    QList<ClientOrder> m_orders;
    std::optional<QString> m_selected;
    bool m_reachable = false;
    bool m_loading = true;
};

} // namespace quolm::ui
