#include "OrdersTestRig.h"

#include "harness/AwaitTask.h"

#include <QJsonDocument>

namespace quolm::test {

OrdersTestRig::OrdersTestRig() {
    store = std::make_unique<ui::OrderStore>(*api);
    state = std::make_unique<ui::OrdersViewState>();
}

void OrdersTestRig::load(const QJsonArray &orders) {
    server->route(listPath, [orders](const RoutedApiServer::Request &) {
        return json({{QStringLiteral("items"), orders}});
    });
    awaitTask(store->loadAll());
}

void OrdersTestRig::serveOrder(const QString &id, const QJsonObject &order) {
    server->route(listPath + QLatin1Char('/') + id, [order](const RoutedApiServer::Request &) {
        return json({{QStringLiteral("order"), order}});
    });
}

RoutedApiServer::Answer OrdersTestRig::json(const QJsonObject &object) {
    return {200, {}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace quolm::test
