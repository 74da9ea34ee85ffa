/*
 * Keeps the order list in step with the server through coroutines: loadAll replaces the whole
 * list, while refreshOne and applyOrderEvent both go through fetchOne for a single order. Each
 * coroutine takes a QPointer before it waits and tests it before touching members again, because
 * the store can be destroyed meanwhile. Those that send a request also compare the session
 * generation, so an answer for an earlier session changes nothing. The selection is held as an id
 * only and looked up in the list on demand.
 */
#include "ui/orders/OrderStore.h"

#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/OrderJson.h"
#include "ui/orders/OrderRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

namespace quolm::ui {
namespace {

QString orderPath(const QString &orderId) {
    // One path segment whatever the id holds: "a/b?c" stays one order.
    return QStringLiteral("/api/v1/client/orders/") + HttpClient::encodeComponent(orderId);
}

// The list answer's orders, or none when the body is not a JSON object or
// its "items" is not a list. An absent "items" is an empty list.
std::optional<QList<ClientOrder>> listFrom(const HttpResponse &response) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue items = document.object().value(QLatin1StringView("items"));
    if (items.isUndefined())
        return QList<ClientOrder>{};
    // An explicit null is not undefined, so {"items": null} ends here as a failure, while {} gave
    // an empty list above.
    if (!items.isArray())
        return std::nullopt;
    return ClientOrder::listFromJson(items.toArray());
}

} // namespace

OrderStore::OrderStore(CoreApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api) {}

std::optional<ClientOrder> OrderStore::selectedOrder() const {
    if (!m_selected)
        return std::nullopt;
    const ClientOrder *order = find(*m_selected);
    if (!order)
        return std::nullopt;
    return *order;
}

// The pointer leads into m_orders and is good only until the list next changes, so it must not be
// held across a co_await. Null means the order is not listed.
const ClientOrder *OrderStore::find(const QString &orderId) const {
    const qsizetype index = indexOf(orderId);
    return index < 0 ? nullptr : &m_orders.at(index);
}

bool OrderStore::inService() const {
    return OrderRules::isInService(m_orders);
}

QCoro::Task<> OrderStore::loadAll() {
    const QPointer<OrderStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    setLoading(true);
    std::optional<QList<ClientOrder>> orders;
    try {
        auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/client/orders"));
        const HttpResponse response = co_await std::move(request);
        if (response.ok())
            orders = listFrom(response);
    } catch (...) {
        // A transport failure or a moved session: the list stays as it is.
    }
    // self comes first: with the store gone, m_api may not be read. A moved session leaves even
    // the loading flag as it is.
    if (!self || generation != m_api.sessionGeneration())
        co_return;
    if (orders)
        m_orders = std::move(*orders);
    // Set directly rather than through setLoading, so that list and flag are announced together by
    // the one changed() below.
    m_loading = false;
    setReachable(orders.has_value());
    Q_EMIT changed();
}

QCoro::Task<std::optional<ClientOrder>> OrderStore::fetchOne(QString orderId) {
    const QPointer<OrderStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    std::optional<ClientOrder> order;
    try {
        auto request = m_api.authorizedRequest(orderPath(orderId));
        const HttpResponse response = co_await std::move(request);
        if (response.ok())
            order = ClientOrder::fromJson(response.json().value(QLatin1StringView("order")));
    } catch (...) {
        co_return std::nullopt;
    }
    // The orderId parameter is taken by value, so the coroutine owns it while it waits; the
    // members need this check first.
    if (!self || generation != m_api.sessionGeneration())
        co_return std::nullopt;
    co_return order;
}

QCoro::Task<> OrderStore::refreshOne(QString orderId) {
    const QPointer<OrderStore> self(this);
    auto fetch = fetchOne(std::move(orderId));
    std::optional<ClientOrder> order = co_await std::move(fetch);
    // On failure the list and the reachable flag both stay as they were.
    if (!self || !order)
        co_return;
    // Looked up after the wait, since the list may have been replaced or reordered meanwhile. An
    // order that has left the list still proves the service reachable, but changes nothing on
    // show.
    const qsizetype index = indexOf(order->id);
    if (index >= 0)
        m_orders.replace(index, *order);
    setReachable(true);
    if (index >= 0)
        Q_EMIT changed();
}

QCoro::Task<> OrderStore::applyOrderEvent(QJsonObject event) {
    const QPointer<OrderStore> self(this);
    const std::optional<QString> id = OrderJson::idText(event.value(QLatin1StringView("serviceOrderId")));
    if (!id || id->isEmpty())
        co_return;
    const ClientOrder *listed = find(*id);
    // Copied before the wait, because the pointer from find may dangle once the list changes. The
    // copy is also what lets listeners compare the old order with the new one.
    std::optional<ClientOrder> previous = listed ? std::optional<ClientOrder>(*listed) : std::nullopt;
    auto fetch = fetchOne(*id);
    std::optional<ClientOrder> order = co_await std::move(fetch);
    if (!self || !order)
        co_return;
    const qsizetype index = indexOf(order->id);
    if (index >= 0)
        m_orders.replace(index, *order);
    else
        m_orders.prepend(*order);
    // Listeners of orderEventApplied run after this, when the list already holds the new order.
    Q_EMIT changed();
    Q_EMIT orderEventApplied(previous, *order);
}

void OrderStore::selectOrder(std::optional<QString> orderId) {
    // Emits even when the same id is selected again. The id need not be listed; selectedOrder then
    // gives none.
    m_selected = std::move(orderId);
    Q_EMIT changed();
}

void OrderStore::resetOrders() {
    m_orders.clear();
    m_selected.reset();
    // Starts as loading, so that the empty list reads as not yet fetched rather than as having no
    // orders.
    m_loading = true;
    setReachable(false);
    Q_EMIT changed();
}

qsizetype OrderStore::indexOf(const QString &orderId) const {
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        if (m_orders.at(i).id == orderId)
            return i;
    }
    return -1;
}

void OrderStore::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT changed();
}

void OrderStore::setReachable(bool reachable) {
    if (m_reachable == reachable)
        return;
    m_reachable = reachable;
    Q_EMIT reachableChanged(reachable);
}

} // namespace quolm::ui
