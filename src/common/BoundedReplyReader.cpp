#include "common/BoundedReplyReader.h"

#include <QNetworkReply>

#include <algorithm>

namespace quolm {

BoundedReplyReader::BoundedReplyReader(QNetworkReply *reply, Setup setup, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_setup(std::move(setup)) {
    reply->setReadBufferSize(m_setup.readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReplyReader::readHead);
    connect(reply, &QIODevice::readyRead, this, &BoundedReplyReader::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &BoundedReplyReader::onFinished);
    // The manager going away takes its replies with it.
    connect(reply, &QObject::destroyed, this, [this] {
        m_reply = nullptr;
        fail(m_setup.transportFailure);
    });
    if (m_setup.timeout) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { fail(m_setup.transportFailure); });
        m_timer.start(*m_setup.timeout);
    }
    // Queued also because the head check is virtual: it must not run before
    // the subclass exists.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, &BoundedReplyReader::onFinished, Qt::QueuedConnection);
}

BoundedReplyReader::~BoundedReplyReader() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
}

void BoundedReplyReader::readHead() {
    if (m_done || m_headChecked || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headChecked = true;

    const Head head = checkHead(status.toInt(), *m_reply);
    if (!head.refusal.isEmpty())
        return fail(head.refusal, head.refusalStatus);
    m_bodiless = head.bodiless;
    if (m_bodiless)
        return;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > m_setup.maxBodyBytes)
        return fail(m_setup.tooLarge);
}

void BoundedReplyReader::readAvailable() {
    if (m_done || !m_reply)
        return;
    readHead();
    if (m_done || !m_headChecked || m_bodiless)
        return;
    // One byte past the limit is enough to know the body is too long.
    while (m_reply->bytesAvailable() > 0) {
        const qint64 room = m_setup.maxBodyBytes + 1 - m_body.size();
        m_body.append(m_reply->read(std::min(m_reply->bytesAvailable(), room)));
        if (m_body.size() > m_setup.maxBodyBytes)
            return fail(m_setup.tooLarge);
    }
}

void BoundedReplyReader::onFinished() {
    if (m_done || !m_reply)
        return;
    readHead();
    if (m_done)
        return;
    if (m_reply->error() != QNetworkReply::NoError || !m_headChecked)
        return fail(m_setup.transportFailure);
    readAvailable();
    if (!m_done)
        finish();
}

void BoundedReplyReader::fail(const QString &code, int status) {
    if (m_done)
        return;
    m_failure = code;
    m_failureStatus = status;
    m_body.clear();
    finish();
}

void BoundedReplyReader::finish() {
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

} // namespace quolm
