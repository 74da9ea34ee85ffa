/*
 * Answers the price list request from a catalog loaded once at construction, while size, delay and
 * origin are read anew for each request. answer() takes the delay, has catalog() build the whole
 * response and sends it after the wait. catalog() settles the language first, then cuts the
 * products to size and converts them one by one into core API items.
 */
#include "CatalogRoutes.h"

#include "CoreCatalogItem.h"
#include "DemoData.h"
#include "EventLoopWait.h"
#include "common/Clock.h"
#include "native/brand_http/CatalogLocale.h"

#include <QDateTime>
#include <QHttpServer>
#include <QJsonArray>
#include <QUrlQuery>

namespace quolm::devserver {

CatalogRoutes::CatalogRoutes(const DemoData &data, std::function<QUrl()> origin, const Clock &clock)
    : m_data(data)
    , m_origin(std::move(origin))
    , m_catalog(StoreCatalog::load(StoreCatalog::embeddedFixturePath(), &m_catalogProblem))
    , m_updatedAt(QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs)) {}

void CatalogRoutes::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/api/v1/catalog"), QHttpServerRequest::Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return answer(request); }));
}

QHttpServerResponse CatalogRoutes::answer(const QHttpServerRequest &request) const {
    // As the store listing: built before the wait, so what a test changes
    // meanwhile is for the next request.
    const int delayMs = m_data.store().delayMs;
    QHttpServerResponse response = catalog(request);
    EventLoopWait::wait(delayMs);
    return response;
}

QHttpServerResponse CatalogRoutes::catalog(const QHttpServerRequest &request) const {
    // The same codes, matched as exactly, as the Host's catalog fetch; a
    // request without a locale is English, as it is there.
    const QUrlQuery query = request.query();
    // Only an absent "locale" falls back to the default; "locale=" with nothing after it is looked
    // up as an empty code.
    const QString locale = query.hasQueryItem(QStringLiteral("locale"))
                               ? query.queryItemValue(QStringLiteral("locale"), QUrl::FullyDecoded)
                               : brand::CatalogLocale::defaultLocale();
    // Checked before the catalog, so an unsupported locale is a 400 even when the fixture did not
    // load.
    const std::optional<QString> language = brand::CatalogLocale::storeLanguage(locale);
    if (!language)
        return error(QStringLiteral("INVALID_LOCALE"), StatusCode::BadRequest,
                     QStringLiteral("\"locale\" must be one of en, zh-CN, zh-TW, es, ja, ko, ms, ru"));
    if (!m_catalog)
        return error(QStringLiteral("FIXTURE_INVALID"), StatusCode::InternalServerError, m_catalogProblem);

    // A product count set in the store wins, 0 included; without one the listing has the fixture's
    // own size.
    const qsizetype size = m_data.store().productCount.value_or(m_catalog->fixtureSize());
    QJsonArray items;
    for (const QJsonValue &product : m_catalog->products(0, size, *language, m_origin()))
        items.append(CoreCatalogItem::fromStoreProduct(product.toObject()));
    return json({{QStringLiteral("items"), items}, {QStringLiteral("updatedAt"), m_updatedAt}});
}

} // namespace quolm::devserver
