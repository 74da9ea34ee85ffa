#include "OrdersTestRig.h"

#include "harness/AwaitTask.h"
#include "ui/net/ClientConfig.h"

#include <QJsonDocument>

namespace quolm::test {

OrdersTestRig::OrdersTestRig()
    : server(std::make_unique<RoutedApiServer>()) {
    listening = server->listen();
    preferences = std::make_unique<ui::Preferences>(dir.filePath(QStringLiteral("preferences.ini")));
    language = std::make_unique<ui::CurrentLanguage>(*preferences);
    language->start();
    language->change(QStringLiteral("en"));
    ui::ClientConfig config;
    config.coreApiBase = server->baseUrl().toString();
    api = ui::CoreApi::create(config, sessionStore);
    api->setTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); });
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
