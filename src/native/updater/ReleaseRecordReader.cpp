#include "native/updater/ReleaseRecordReader.h"

#include <QNetworkReply>

#include <algorithm>

namespace quolm::updater {

namespace {

const QString checkFailed = QStringLiteral("UPDATE_CHECK_FAILED");
const QString recordInvalid = QStringLiteral("UPDATE_RECORD_INVALID");

// Keeps the network stack from buffering far ahead of what has been checked
// against the size limit.
constexpr qint64 readBufferBytes = 16 * 1024;

} // namespace

ReleaseRecordReader::ReleaseRecordReader(QNetworkReply *reply, qint64 maxBytes, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_maxBytes(maxBytes) {
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReleaseRecordReader::checkHead);
    connect(reply, &QIODevice::readyRead, this, &ReleaseRecordReader::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &ReleaseRecordReader::onFinished);
    // The manager going away takes its replies with it.
    connect(reply, &QObject::destroyed, this, [this] {
        m_reply = nullptr;
        fail(checkFailed);
    });
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &ReleaseRecordReader::onFinished, Qt::QueuedConnection);
}

ReleaseRecordReader::~ReleaseRecordReader() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
}

void ReleaseRecordReader::checkHead() {
    if (m_done || m_headChecked || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headChecked = true;
    // Redirects are not followed: they land here as a status like any other.
    const int code = status.toInt();
    if (code == 204) {
        m_noUpdate = true;
        return;
    }
    if (code != 200)
        return fail(checkFailed, code);
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > m_maxBytes)
        return fail(recordInvalid);
}

void ReleaseRecordReader::readAvailable() {
    if (m_done || !m_reply)
        return;
    checkHead();
    if (m_done || !m_headChecked)
        return;
    // One byte past the limit is enough to know the body is too long.
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = m_maxBytes + 1 - m_body.size();
        m_body.append(m_reply->read(std::min(m_reply->bytesAvailable(), room)));
        if (m_body.size() > m_maxBytes)
            return fail(recordInvalid);
    }
}

void ReleaseRecordReader::onFinished() {
    if (m_done || !m_reply)
        return;
    checkHead();
    if (m_done)
        return;
    if (m_reply->error() != QNetworkReply::NoError || !m_headChecked)
        return fail(checkFailed);
    readAvailable();
    if (m_done)
        return;
    if (m_noUpdate)
        m_body.clear();
    finish();
}

void ReleaseRecordReader::fail(const QString &code, int status) {
    if (m_done)
        return;
    m_failure = code;
    m_failureStatus = status;
    m_noUpdate = false;
    m_body.clear();
    finish();
}

void ReleaseRecordReader::finish() {
    m_done = true;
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

} // namespace quolm::updater
