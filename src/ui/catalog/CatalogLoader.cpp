/*
 * Fetches the catalog as raw JSON bytes from one of two sources and puts both through the same
 * parsing and normalisation. load() picks the source; fromHost() and fromCoreApi() each reduce
 * their own kind of answer to bytes or throw. Nothing is cached here, so each load() asks the
 * source again.
 */
#include "ui/catalog/CatalogLoader.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/net/HttpResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quolm::ui {

CatalogLoader::CatalogLoader(HostBridge &bridge, CoreApi &api, CatalogNormaliser normaliser)
    : m_bridge(bridge)
    , m_api(api)
    , m_normaliser(std::move(normaliser)) {}

// The code is taken by value because it is used again after the wait, when the caller's string may
// be gone.
QCoro::Task<Catalog> CatalogLoader::load(QString languageCode) const {
    auto read = m_bridge.insideHost() ? fromHost(languageCode) : fromCoreApi(languageCode);
    const QByteArray text = co_await std::move(read);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(QStringLiteral("CATALOG_INVALID"));
    const QJsonValue source =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    co_return m_normaliser.normaliseCatalog(source, languageCode);
}

QCoro::Task<QByteArray> CatalogLoader::fromHost(QString languageCode) const {
    QJsonObject arguments{{QStringLiteral("locale"), languageCode}};
    auto call = m_bridge.invoke(QStringLiteral("read_brand_catalog"), std::move(arguments));
    const QJsonValue answer = co_await std::move(call);
    if (!answer.isString())
        throw Failure(QStringLiteral("CATALOG_INVALID"));
    // The Host's answer is JSON text held in a string, so it goes back to UTF-8 bytes for the
    // parser.
    co_return answer.toString().toUtf8();
}

QCoro::Task<QByteArray> CatalogLoader::fromCoreApi(QString languageCode) const {
    RequestOptions options;
    options.timeout = requestTimeout;
    auto request = m_api.plainRequest(QStringLiteral("/api/v1/catalog?locale=") +
                                          HttpClient::encodeComponent(languageCode),
                                      std::move(options));
    const HttpResponse response = co_await std::move(request);
    // Checked before the body is handed on, so that an error answer is never parsed as a catalog;
    // the failure carries the status.
    if (!response.ok())
        throw Failure(QStringLiteral("CATALOG_UNAVAILABLE"), response.status);
    co_return response.body;
}

} // namespace quolm::ui
