#pragma once

#include "support/RoutedApiServer.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace quolm::test {

// The orders of one customer behind a real core API client, served by a
// loopback server the test routes by path: the store, the view state and
// the language the orders views read, with preferences of their own.
struct OrdersTestRig {
    static inline const QString listPath = QStringLiteral("/api/v1/client/orders");

    OrdersTestRig();

    // The server listens; false if it could not.
    bool listening = false;
    std::unique_ptr<RoutedApiServer> server;
    QTemporaryDir dir;
    ui::SessionStore sessionStore;
    std::unique_ptr<ui::Preferences> preferences;
    std::unique_ptr<ui::CurrentLanguage> language;
    std::unique_ptr<ui::CoreApi> api;
    std::unique_ptr<ui::OrderStore> store;
    std::unique_ptr<ui::OrdersViewState> state;

    // Serves these orders as the list and loads it.
    void load(const QJsonArray &orders);
    // Serves this order at its own path.
    void serveOrder(const QString &id, const QJsonObject &order);
    static RoutedApiServer::Answer json(const QJsonObject &object);
};

} // namespace quolm::test
