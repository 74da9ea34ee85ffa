#pragma once

#include "ui/catalog/Catalog.h"
#include "ui/catalog/CatalogNormaliser.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace quolm::ui {

class CoreApi;
class HostBridge;

// Loads the store's catalog for an interface language: inside the Host
// through its read of the website store, else from the core API's catalog,
// which needs no sign-in. Either answer is normalised before it is handed
// on.
class CatalogLoader final {
public:
    static constexpr std::chrono::milliseconds requestTimeout{25000};

    CatalogLoader(HostBridge &bridge, CoreApi &api, CatalogNormaliser normaliser);

    // Fails with the Host's error, "CATALOG_INVALID" for an answer that is no
    // JSON, "CATALOG_UNAVAILABLE" for a refused request, the transport's own
    // failure ("REQUEST_TIMEOUT" after requestTimeout), or the
    // normalisation's.
    QCoro::Task<Catalog> load(QString languageCode) const;

private:
    QCoro::Task<QByteArray> fromHost(QString languageCode) const;
    QCoro::Task<QByteArray> fromCoreApi(QString languageCode) const;

    HostBridge &m_bridge;
    CoreApi &m_api;
    CatalogNormaliser m_normaliser;
};

} // namespace quolm::ui
