#include "native/brand_http/CatalogPageReader.h"

#include "native/brand_http/TotalPagesHeader.h"

#include <QNetworkReply>

#include <algorithm>

namespace quolm::brand {

namespace {

const QString unavailable = QStringLiteral("CATALOG_UNAVAILABLE");
const QString tooLarge = QStringLiteral("CATALOG_TOO_LARGE");

// Keeps the network stack from buffering far ahead of what has been checked
// against the size limit.
constexpr qint64 readBufferBytes = 64 * 1024;

} // namespace

CatalogPageReader::CatalogPageReader(QNetworkReply *reply, Limits limits, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_limits(limits) {
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &CatalogPageReader::checkHead);
    connect(reply, &QIODevice::readyRead, this, &CatalogPageReader::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &CatalogPageReader::onFinished);
    // The manager going away takes its replies with it.
    connect(reply, &QObject::destroyed, this, [this] {
        m_reply = nullptr;
        fail(unavailable);
    });

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fail(unavailable); });
    m_timer.start(m_limits.timeout);
}

CatalogPageReader::~CatalogPageReader() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
}

void CatalogPageReader::checkHead() {
    if (m_done || m_headChecked || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headChecked = true;

    // A redirect lands here too: redirects are not followed.
    const int code = status.toInt();
    if (code < 200 || code > 299)
        return fail(unavailable);

    const QByteArray name = TotalPagesHeader::name();
    m_totalPages = TotalPagesHeader::parse(
        m_reply->hasRawHeader(name) ? std::optional<QByteArray>(m_reply->rawHeader(name)) : std::nullopt);
    if (m_totalPages < 1 || m_totalPages > m_limits.maxPages)
        return fail(tooLarge);

    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > m_limits.maxBodyBytes)
        return fail(tooLarge);
}

void CatalogPageReader::readAvailable() {
    if (m_done || !m_reply)
        return;
    checkHead();
    if (m_done || !m_headChecked)
        return;
    // One byte past the limit is enough to know the body is too long.
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = m_limits.maxBodyBytes + 1 - m_body.size();
        m_body.append(m_reply->read(std::min(m_reply->bytesAvailable(), room)));
        if (m_body.size() > m_limits.maxBodyBytes)
            return fail(tooLarge);
    }
}

void CatalogPageReader::onFinished() {
    if (m_done || !m_reply)
        return;
    checkHead();
    if (m_done)
        return;
    if (m_reply->error() != QNetworkReply::NoError || !m_headChecked)
        return fail(unavailable);
    readAvailable();
    if (!m_done)
        finish();
}

void CatalogPageReader::fail(const QString &code) {
    if (m_done)
        return;
    m_failure = code;
    m_body.clear();
    finish();
}

void CatalogPageReader::finish() {
    m_done = true;
    m_timer.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        // Deleting a running reply cancels its request without the error
        // signals an abort() would raise in the middle of its own signals.
        m_reply->deleteLater();
        m_reply.clear();
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT done(); }, Qt::QueuedConnection);
}

} // namespace quolm::brand
