#pragma once

#include "common/BoundedReplyReader.h"

#include <chrono>

namespace quolm::brand {

// Reads one answer of the store's product listing and applies the checks
// that decide whether the page can be used, in the order the catalog fetch
// reports them: transport, status, page count, declared length, body read,
// actual length, all within the time limit.
class CatalogPageReader final : public BoundedReplyReader {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBodyBytes = 0;
        quint32 maxPages = 0;
        std::chrono::milliseconds timeout{0};
    };

    // Takes over reply (which must belong to a living network manager) and
    // starts the time limit.
    CatalogPageReader(QNetworkReply *reply, Limits limits, QObject *parent = nullptr);

    quint32 totalPages() const { return m_totalPages; }

private:
    Head checkHead(int status, const QNetworkReply &reply) override;

    quint32 m_maxPages = 0;
    quint32 m_totalPages = 1;
};

} // namespace quolm::brand
