#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

namespace quolm::brand {

// Reads the website store's public product listing page by page and joins
// the pages into the catalog JSON: {"items":[...],"locale":"..."} with every
// product copied byte for byte, in page order.
class CatalogFetcher {
public:
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;
    static constexpr quint32 maxPages = 10;
    static constexpr std::chrono::milliseconds defaultRequestTimeout{20000};

    // The store's pages are asked for on websiteOrigin's scheme, host and
    // port; a production build configures an https origin.
    explicit CatalogFetcher(QUrl websiteOrigin);
    ~CatalogFetcher();
    CatalogFetcher(const CatalogFetcher &) = delete;
    CatalogFetcher &operator=(const CatalogFetcher &) = delete;

    static QByteArray userAgent() { return QByteArrayLiteral("QUOLM-RARURI-Desktop-Catalog/1.0"); }

    // Bounds each page request from sending to the last body byte.
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // The catalog JSON for a UI language code. Fails with
    // "CATALOG_INVALID_LOCALE" (before any request), "CATALOG_UNAVAILABLE",
    // "CATALOG_TOO_LARGE" or "CATALOG_INVALID". Calls are independent of each
    // other and may outlive the fetcher.
    QCoro::Task<QString> fetch(QString locale) const;

    // The listing URL of one page.
    static QUrl pageUrl(const QUrl &websiteOrigin, int page, const QString &language);

private:
    struct Run;
    static QCoro::Task<QString> run(Run run);

    QUrl m_websiteOrigin;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
    // Shared with the running fetches, which keep it alive past the fetcher.
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace quolm::brand
