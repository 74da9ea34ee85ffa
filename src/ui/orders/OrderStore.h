#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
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

    const QJsonArray &orders() const { return m_orders; }
    const std::optional<QString> &selectedOrderId() const { return m_selected; }
    bool reachable() const { return m_reachable; }
    bool loading() const { return m_loading; }
    // At least one order is being served right now: running, at its target,
    // awaiting the customer's confirmation, or started and not yet over.
    bool inService() const;

    // GET /api/v1/client/orders: replaces the list and marks the service
    // reachable, or marks it unreachable and keeps the list.
    QCoro::Task<> loadAll();
    // A live "order.updated" or "assignment.updated": fetches that order and
    // puts it in place of the listed copy, or first when it is new.
    QCoro::Task<> applyOrderEvent(QJsonObject event);
    void selectOrder(std::optional<QString> orderId);
    // The account changed: nothing of the previous one stays.
    void resetOrders();

Q_SIGNALS:
    void changed();
    void reachableChanged(bool reachable);

private:
    void setReachable(bool reachable);

    CoreApi &m_api;
    QJsonArray m_orders;
    std::optional<QString> m_selected;
    bool m_reachable = false;
    bool m_loading = true;
};

} // namespace quolm::ui
