#pragma once

#include "RouteGroup.h"
#include "StoreCatalog.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace quolm::devserver {

class DemoData;

// The website store's public product listing, GET
// /wp-json/wc/store/v1/products, answering like the WooCommerce Store API:
// `page` and `per_page` (default 10, at most 100), `lang` for the copy, and
// the "X-WP-Total" and "X-WP-TotalPages" headers. The products come from the
// store fixture compiled into the server; /dev/store makes the listing fail,
// stretches it to any size or holds every page for a while.
class StoreRoutes final : public RouteGroup {
public:
    static constexpr int defaultPerPage = 10;
    static constexpr int maxPerPage = 100;

    // origin answers the server's own base URL once it listens: permalinks
    // are built from it rather than from the request's Host header, which
    // the caller controls.
    StoreRoutes(const DemoData &data, std::function<QUrl()> origin);

    void registerRoutes(QHttpServer &server) override;

private:
    // The page as the request finds the store, sent after the store's delay.
    QHttpServerResponse listProducts(const QHttpServerRequest &request) const;
    QHttpServerResponse page(const QHttpServerRequest &request) const;
    QHttpServerResponse failedListing(const QHttpServerRequest &request) const;

    const DemoData &m_data;
    std::function<QUrl()> m_origin;
    std::optional<StoreCatalog> m_catalog;
    QString m_catalogProblem;
};

} // namespace quolm::devserver
