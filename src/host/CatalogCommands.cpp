#include "host/CatalogCommands.h"

#include "host/CommandBus.h"
#include "native/brand_http/CatalogFetcher.h"
#include "native/brand_http/CatalogLocale.h"

#include <memory>

namespace quolm::host {
namespace {

QCoro::Task<QJsonValue> readBrandCatalog(std::shared_ptr<const brand::CatalogFetcher> fetcher,
                                         CommandCall call) {
    const QJsonValue locale = call.value(QStringLiteral("locale"));
    const QString answerLocale =
        locale.isString() ? locale.toString() : brand::CatalogLocale::defaultLocale();
    co_return QJsonValue(co_await fetcher->fetch(answerLocale));
}

} // namespace

void registerCatalogCommands(CommandBus &bus, const QUrl &websiteOrigin) {
    auto fetcher = std::make_shared<const brand::CatalogFetcher>(websiteOrigin);
    bus.registerCommand({
        QStringLiteral("read_brand_catalog"),
        {{QStringLiteral("locale"), JsonKind::String, /*optional*/ true}},
        CallerRule::mainWindowOnly(),
        [fetcher](CommandCall call) { return readBrandCatalog(fetcher, std::move(call)); },
    });
}

} // namespace quolm::host
