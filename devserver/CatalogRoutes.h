#pragma once

#include "RouteGroup.h"
#include "StoreCatalog.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

class DemoData;

// The core API's price list, GET /api/v1/catalog?locale=<UI language code>,
// for a client that runs without the Host and so cannot read the website
// store itself. It serves the store's own products (the size /dev/store sets,
// in the copy the store gives that language) as core API items, in one
// answer: {"items": [...], "updatedAt"}. No authorization is asked for: the
// price list is public, and a token that comes along is not looked at.
class CatalogRoutes final : public RouteGroup {
public:
    // origin as StoreRoutes'. clock is read once: the catalog's "updatedAt"
    // is the moment the server started.
    CatalogRoutes(const DemoData &data, std::function<QUrl()> origin, const Clock &clock);

    void registerRoutes(QHttpServer &server) override;

private:
    // The catalog as the request finds the store, sent after the store's delay.
    QHttpServerResponse answer(const QHttpServerRequest &request) const;
    QHttpServerResponse catalog(const QHttpServerRequest &request) const;

    const DemoData &m_data;
    std::function<QUrl()> m_origin;
    // Read from the same compiled-in fixture as the store listing's, so both
    // serve the same products.
    std::optional<StoreCatalog> m_catalog;
    QString m_catalogProblem;
    QString m_updatedAt;
};

} // namespace quolm::devserver
