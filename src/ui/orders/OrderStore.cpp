#include "ui/orders/OrderStore.h"

#include "ui/net/CoreApi.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace quolm::ui {
namespace {

// Order ids come as numbers or as text; compared as text.
QString idText(const QJsonValue &id) {
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

QString idOf(const QJsonValue &order) {
    return idText(order.toObject().value(QLatin1String("id")));
}

} // namespace

OrderStore::OrderStore(CoreApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api) {}

QCoro::Task<> OrderStore::loadAll() {
    const QPointer<OrderStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    m_loading = true;
    bool reachable = false;
    QJsonArray items;
    try {
        auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/client/orders"));
        const HttpResponse response = co_await std::move(request);
        reachable = response.ok();
        items = response.json().value(QLatin1String("items")).toArray();
    } catch (...) {
        // A transport failure or a moved session: the list stays as it is.
    }
    if (!self || generation != m_api.sessionGeneration())
        co_return;
    if (reachable)
        m_orders = items;
    m_loading = false;
    setReachable(reachable);
    Q_EMIT changed();
}

QCoro::Task<> OrderStore::applyOrderEvent(QJsonObject event) {
    const QPointer<OrderStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    const QString id =
        idOf(QJsonObject{{QStringLiteral("id"), event.value(QLatin1String("serviceOrderId"))}});
    if (id.isEmpty())
        co_return;
    QJsonObject order;
    try {
        auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/client/orders/") +
                                               QString::fromLatin1(QUrl::toPercentEncoding(id)));
        const HttpResponse response = co_await std::move(request);
        if (!response.ok())
            co_return;
        order = response.json().value(QLatin1String("order")).toObject();
    } catch (...) {
        co_return;
    }
    if (!self || generation != m_api.sessionGeneration() || order.isEmpty())
        co_return;
    const QString orderId = idOf(order);
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        if (idOf(m_orders.at(i)) == orderId) {
            index = i;
            break;
        }
    }
    if (index >= 0)
        m_orders.replace(index, order);
    else
        m_orders.prepend(order);
    Q_EMIT changed();
}

bool OrderStore::inService() const {
    static const QStringList serving{QStringLiteral("IN_PROGRESS"), QStringLiteral("TARGET_REACHED"),
                                     QStringLiteral("AWAITING_CONFIRMATION")};
    static const QStringList over{QStringLiteral("COMPLETED"), QStringLiteral("CANCELLED"),
                                  QStringLiteral("REFUNDED"), QStringLiteral("AFTER_SALES")};
    for (const QJsonValue &value : m_orders) {
        const QJsonObject order = value.toObject();
        QString status = order.value(QLatin1String("status")).toString();
        if (!order.contains(QLatin1String("status")))
            status = order.value(QLatin1String("serviceStatus")).toString();
        if (serving.contains(status))
            return true;
        const QJsonValue started = order.value(QLatin1String("startedAt"));
        const bool hasStarted =
            started.isString() ? !started.toString().isEmpty() : !(started.isNull() || started.isUndefined());
        if (hasStarted && !over.contains(status))
            return true;
    }
    return false;
}

void OrderStore::selectOrder(std::optional<QString> orderId) {
    m_selected = std::move(orderId);
    Q_EMIT changed();
}

void OrderStore::resetOrders() {
    m_orders = {};
    m_selected.reset();
    m_loading = true;
    setReachable(false);
    Q_EMIT changed();
}

void OrderStore::setReachable(bool reachable) {
    if (m_reachable == reachable)
        return;
    m_reachable = reachable;
    Q_EMIT reachableChanged(reachable);
}

} // namespace quolm::ui
