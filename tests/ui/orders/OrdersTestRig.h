#pragma once

#include "support/LoopbackApiRig.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace quolm::test {

// The orders of one customer behind a real core API client, served by a
// loopback server the test routes by path: the store, the view state and
// the language the orders views read, with preferences of their own.
struct OrdersTestRig : LoopbackApiRig {
    static inline const QString listPath = QStringLiteral("/api/v1/client/orders");

    OrdersTestRig();

    std::unique_ptr<ui::OrderStore> store;
    std::unique_ptr<ui::OrdersViewState> state;

    // Serves these orders as the list and loads it.
    void load(const QJsonArray &orders);
    // Serves this order at its own path.
    void serveOrder(const QString &id, const QJsonObject &order);
    static RoutedApiServer::Answer json(const QJsonObject &object);
};

} // namespace quolm::test
