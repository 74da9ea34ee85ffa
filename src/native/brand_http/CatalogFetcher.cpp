#include "native/brand_http/CatalogFetcher.h"

#include "common/Failure.h"
#include "native/brand_http/CatalogLocale.h"
#include "native/brand_http/CatalogPageReader.h"
#include "native/brand_http/JsonArrayElements.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace quolm::brand {

struct CatalogFetcher::Run {
    std::shared_ptr<QNetworkAccessManager> network;
    QUrl websiteOrigin;
    std::chrono::milliseconds timeout;
    QString locale;
    QString language;
};

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QNetworkRequest pageRequest(const QUrl &url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, CatalogFetcher::userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The listing is public: a cookie the store sets must not ride along on
    // the next page or the next fetch.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The reader's own timer bounds the whole request; this only keeps Qt's
    // default of no limit from mattering if that timer were ever late.
    request.setTransferTimeout(int(timeout.count()));
    return request;
}

bool usableOrigin(const QUrl &origin) {
    const QString scheme = origin.scheme();
    return origin.isValid() && !origin.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QByteArray quoted(const QString &text) {
    // Every answer locale comes from the fixed locale table: plain ASCII
    // letters and a hyphen, nothing that needs escaping.
    return '"' + text.toUtf8() + '"';
}

} // namespace

CatalogFetcher::CatalogFetcher(QUrl websiteOrigin)
    : m_websiteOrigin(std::move(websiteOrigin))
    , m_network(std::make_shared<QNetworkAccessManager>()) {}

CatalogFetcher::~CatalogFetcher() = default;

QUrl CatalogFetcher::pageUrl(const QUrl &websiteOrigin, int page, const QString &language) {
    QUrl url;
    url.setScheme(websiteOrigin.scheme());
    url.setHost(websiteOrigin.host());
    url.setPort(websiteOrigin.port());
    url.setPath(QStringLiteral("/wp-json/wc/store/v1/products"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("per_page"), QStringLiteral("100"));
    query.addQueryItem(QStringLiteral("page"), QString::number(page));
    query.addQueryItem(QStringLiteral("lang"), language);
    url.setQuery(query);
    return url;
}

QCoro::Task<QString> CatalogFetcher::fetch(QString locale) const {
    // Everything the run needs is copied before the first suspension, so the
    // fetcher may go away while the run continues; a refused locale fails
    // here, before any request.
    const std::optional<QString> language = CatalogLocale::storeLanguage(locale);
    if (!language)
        throw Failure(QStringLiteral("CATALOG_INVALID_LOCALE"));
    // Built as a named object: GCC 12 destroys a braced temporary inside a
    // co_await expression twice.
    Run call{m_network, m_websiteOrigin, m_requestTimeout, std::move(locale), *language};
    co_return co_await run(std::move(call));
}

QCoro::Task<QString> CatalogFetcher::run(Run run) {
    if (!usableOrigin(run.websiteOrigin))
        throw Failure(QStringLiteral("CATALOG_UNAVAILABLE"));

    const CatalogPageReader::Limits limits{maxBodyBytes, maxPages, run.timeout};
    QByteArray items;
    bool firstItem = true;
    for (quint32 page = 1; page <= maxPages; ++page) {
        const QNetworkRequest request =
            pageRequest(pageUrl(run.websiteOrigin, int(page), run.language), run.timeout);
        // The coroutine resumes inside the reader's own signal, so the reader
        // must not be destroyed on the spot.
        const std::unique_ptr<CatalogPageReader, DeleteLater> reader(
            new CatalogPageReader(run.network->get(request), limits));
        if (!reader->isDone())
            co_await qCoro(reader.get(), &CatalogPageReader::done);
        if (!reader->failure().isEmpty())
            throw Failure(reader->failure());

        const std::optional<QList<QByteArrayView>> elements = JsonArrayElements::split(reader->body());
        if (!elements)
            throw Failure(QStringLiteral("CATALOG_INVALID"));
        if (elements->isEmpty())
            break;
        for (const QByteArrayView element : *elements) {
            if (!firstItem)
                items.append(',');
            items.append(element);
            firstItem = false;
        }
        if (page >= reader->totalPages())
            break;
    }

    QByteArray catalog;
    catalog.reserve(items.size() + 40);
    catalog.append(R"({"items":[)")
        .append(items)
        .append(R"(],"locale":)")
        .append(quoted(run.locale))
        .append('}');
    items.clear();
    co_return QString::fromUtf8(catalog);
}

} // namespace quolm::brand
