/*
 * Supplies the listing's own part of a bounded reply read: the limits and failure codes handed to
 * the base reader, and the verdict on status and page count that decides whether the body is read.
 */
#include "native/brand_http/CatalogPageReader.h"

#include "native/brand_http/TotalPagesHeader.h"

#include <QNetworkReply>

namespace quolm::brand {

namespace {

const QString unavailable = QStringLiteral("CATALOG_UNAVAILABLE");
const QString tooLarge = QStringLiteral("CATALOG_TOO_LARGE");

BoundedReplyReader::Setup setupFor(const CatalogPageReader::Limits &limits) {
    BoundedReplyReader::Setup setup;
    setup.maxBodyBytes = limits.maxBodyBytes;
    setup.transportFailure = unavailable;
    setup.tooLarge = tooLarge;
    setup.timeout = limits.timeout;
    return setup;
}

} // namespace

CatalogPageReader::CatalogPageReader(QNetworkReply *reply, Limits limits, QObject *parent)
    : BoundedReplyReader(reply, setupFor(limits), parent)
    , m_maxPages(limits.maxPages) {}

BoundedReplyReader::Head CatalogPageReader::checkHead(int status, const QNetworkReply &reply) {
    // A redirect lands here too: redirects are not followed.
    if (status < 200 || status > 299)
        return Head::refuse(unavailable);

    const QByteArray name = TotalPagesHeader::name();
    // Stored before the range check, so totalPages() gives the parsed count even when the page is
    // refused.
    m_totalPages = TotalPagesHeader::parse(
        reply.hasRawHeader(name) ? std::optional<QByteArray>(reply.rawHeader(name)) : std::nullopt);
    // A header of "0" parses to 0 and is refused here too; with maxPages 10, 10 passes and 11 does
    // not.
    if (m_totalPages < 1 || m_totalPages > m_maxPages)
        return Head::refuse(tooLarge);
    return Head::readBody();
}

} // namespace quolm::brand
