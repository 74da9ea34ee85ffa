#include "StoreRoutes.h"

#include "DemoData.h"
#include "EventLoopWait.h"

#include <QHttpServer>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace quolm::devserver {

namespace {

// WordPress's own error body: {"code", "message", "data": {"status", ...}}.
QHttpServerResponse wordpressError(const QString &code, const QString &message, RouteGroup::StatusCode status,
                                   const QJsonObject &params = {}) {
    // The status goes into the body as a number as well as on the HTTP response, so the two agree.
    // `params` is left out when empty rather than sent as {}.
    QJsonObject data{{QStringLiteral("status"), int(status)}};
    if (!params.isEmpty())
        data.insert(QStringLiteral("params"), params);
    return QHttpServerResponse(QJsonObject{{QStringLiteral("code"), code},
                                           {QStringLiteral("message"), message},
                                           {QStringLiteral("data"), data}},
                               status);
}

// The parameter's name appears in the message and again as the key of `params`, where its value is
// the reason from integerParameter().
QHttpServerResponse invalidParameter(const QString &name, const QString &reason) {
    return wordpressError(QStringLiteral("rest_invalid_param"),
                          QStringLiteral("Invalid parameter(s): %1").arg(name),
                          RouteGroup::StatusCode::BadRequest, QJsonObject{{name, reason}});
}

// A query parameter as WordPress reads an integer: absent gives the default,
// anything but a whole number in range is refused with the reason it gives.
std::optional<int> integerParameter(const QUrlQuery &query, const QString &name, int fallback, int minimum,
                                    int maximum, QString *reason) {
    // The fallback is returned without a range check, so callers must pass one that is in range.
    if (!query.hasQueryItem(name))
        return fallback;
    bool isNumber = false;
    // A parameter that is present but empty, as in `?page=`, fails here like "abc" or "1.5" does;
    // only an absent one gets the fallback.
    const qlonglong value = query.queryItemValue(name).toLongLong(&isNumber);
    if (!isNumber) {
        *reason = QStringLiteral("%1 is not of type integer.").arg(name);
        return std::nullopt;
    }
    // The range is checked on the 64-bit value, before the cast to int below could cut it short.
    if (value < minimum || value > maximum) {
        *reason = maximum == std::numeric_limits<int>::max()
                      ? QStringLiteral("%1 must be greater than or equal to %2").arg(name).arg(minimum)
                      : QStringLiteral("%1 must be between %2 (inclusive) and %3 (inclusive)")
                            .arg(name)
                            .arg(minimum)
                            .arg(maximum);
        return std::nullopt;
    }
    return int(value);
}

} // namespace

StoreRoutes::StoreRoutes(const DemoData &data, std::function<QUrl()> origin)
    : m_data(data)
    , m_origin(std::move(origin))
    , m_catalog(StoreCatalog::load(StoreCatalog::embeddedFixturePath(), &m_catalogProblem)) {}

void StoreRoutes::registerRoutes(QHttpServer &server) {
    // The handler captures this, so the object must outlive the server's use of the route.
    server.route(QStringLiteral("/wp-json/wc/store/v1/products"), QHttpServerRequest::Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return listProducts(request); }));
}

QHttpServerResponse StoreRoutes::listProducts(const QHttpServerRequest &request) const {
    // Built before the wait: a /dev/store change meanwhile is for the next
    // request, as it would be on a store already busy sending this one.
    const int delayMs = m_data.store().delayMs;
    QHttpServerResponse response = page(request);
    // Failures and parameter errors are held as well, since page() has already turned them into a
    // response.
    EventLoopWait::wait(delayMs);
    return response;
}

QHttpServerResponse StoreRoutes::page(const QHttpServerRequest &request) const {
    // A configured failure wins over everything below: it is answered even when the catalog did
    // not load or the parameters are invalid.
    if (m_data.store().failure)
        return failedListing(request);
    if (!m_catalog)
        return error(QStringLiteral("FIXTURE_INVALID"), StatusCode::InternalServerError, m_catalogProblem);

    const QUrlQuery query = request.query();
    QString reason;
    const std::optional<int> page =
        integerParameter(query, QStringLiteral("page"), 1, 1, std::numeric_limits<int>::max(), &reason);
    if (!page)
        return invalidParameter(QStringLiteral("page"), reason);
    const std::optional<int> perPage =
        integerParameter(query, QStringLiteral("per_page"), defaultPerPage, 1, maxPerPage, &reason);
    if (!perPage)
        return invalidParameter(QStringLiteral("per_page"), reason);

    // A configured count of 0 is an empty store, not a request for the fixture's own size, which
    // is used just when no count is set.
    const qint64 total = m_data.store().productCount.value_or(m_catalog->fixtureSize());
    // Rounds up: 23 products at 10 per page give (23 + 9) / 10 = 3 pages, and 0 products give 9 /
    // 10 = 0. perPage is at least 1 here, so the division is defined.
    const qint64 totalPages = (total + *perPage - 1) / *perPage;
    // WordPress answers an empty page 1 for an empty store but refuses any
    // page past the last one that exists.
    if (total > 0 && *page > totalPages)
        return wordpressError(QStringLiteral("rest_post_invalid_page_number"),
                              QStringLiteral("The page number requested is larger than the number of pages "
                                             "available."),
                              StatusCode::BadRequest);

    // Widened before multiplying, because `page` may be as large as an int holds and a hundredfold
    // of that would overflow one.
    const qint64 first = qint64(*page - 1) * *perPage;
    // The last page may be short: page 3 of 23 products starts at 20 and gets min(10, 3) = 3. An
    // empty store lets any page number through the check above, so page 5 gives 0 - 40 = -40,
    // which becomes 0.
    const qint64 count = std::max<qint64>(0, std::min<qint64>(*perPage, total - first));
    QHttpServerResponse response(
        m_catalog->products(first, count, query.queryItemValue(QStringLiteral("lang")), m_origin()));
    // Both headers describe the whole catalog, not this page, so a client can tell from any page
    // how many there are.
    response.addHeader(QByteArrayLiteral("X-WP-Total"), QByteArray::number(total));
    response.addHeader(QByteArrayLiteral("X-WP-TotalPages"), QByteArray::number(totalPages));
    return response;
}

QHttpServerResponse StoreRoutes::failedListing(const QHttpServerRequest &) const {
    // Requires a failure to be set, as page() has checked; reading an empty optional here would be
    // undefined.
    switch (*m_data.store().failure) {
    case StoreSettings::Failure::Status500:
        return wordpressError(QStringLiteral("internal_server_error"),
                              QStringLiteral("There has been a critical error on this website."),
                              StatusCode::InternalServerError);
    case StoreSettings::Failure::NotJson: {
        // A caching plugin's maintenance page, served with 200 and the
        // listing's headers still on it.
        QHttpServerResponse response(
            QByteArrayLiteral("text/html; charset=UTF-8"),
            QByteArrayLiteral("<!DOCTYPE html>\n<html><head><title>Briefly unavailable "
                              "for scheduled maintenance</title></head>\n<body><p>Briefly "
                              "unavailable for scheduled maintenance. Check back in a "
                              "minute.</p></body></html>\n"));
        // With status 200 and a page count present, a client finds out that something is wrong
        // from the content type or the body.
        response.addHeader(QByteArrayLiteral("X-WP-TotalPages"), QByteArrayLiteral("1"));
        return response;
    }
    // Wraps the fixture's products in an object where clients expect an array. The configured size
    // and the paging parameters are ignored. The catalog may be absent, because page() comes here
    // before checking it.
    case StoreSettings::Failure::Object: {
        QHttpServerResponse response(QJsonObject{
            {QStringLiteral("products"),
             m_catalog ? m_catalog->products(0, m_catalog->fixtureSize(), {}, m_origin()) : QJsonArray()},
            {QStringLiteral("total"), m_catalog ? int(m_catalog->fixtureSize()) : 0},
        });
        response.addHeader(QByteArrayLiteral("X-WP-TotalPages"), QByteArrayLiteral("1"));
        return response;
    }
    case StoreSettings::Failure::Redirect: {
        // Only the path is replaced, so the redirect stays on the scheme, host and port of the
        // origin.
        QUrl maintenance = m_origin();
        maintenance.setPath(QStringLiteral("/maintenance/"));
        QHttpServerResponse response(StatusCode::Found);
        response.addHeader(QByteArrayLiteral("Location"), maintenance.toEncoded());
        return response;
    }
    }
    // Reached only if the value matches none of the cases, as each of them returns.
    return error(QStringLiteral("INTERNAL"), StatusCode::InternalServerError);
}

} // namespace quolm::devserver
