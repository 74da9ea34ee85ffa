/*
 * Supplies the size limit, failure codes and status decisions of an update check to the base
 * class, which does the reading.
 */
#include "native/updater/ReleaseRecordReader.h"

namespace quolm::updater {

namespace {

const QString checkFailed = QStringLiteral("UPDATE_CHECK_FAILED");

BoundedReplyReader::Setup setupFor(qint64 maxBytes) {
    BoundedReplyReader::Setup setup;
    setup.maxBodyBytes = maxBytes;
    setup.transportFailure = checkFailed;
    setup.tooLarge = QStringLiteral("UPDATE_RECORD_INVALID");
    setup.readBufferBytes = 16 * 1024;
    return setup;
}

} // namespace

ReleaseRecordReader::ReleaseRecordReader(QNetworkReply *reply, qint64 maxBytes, QObject *parent)
    : BoundedReplyReader(reply, setupFor(maxBytes), parent) {}

BoundedReplyReader::Head ReleaseRecordReader::checkHead(int status, const QNetworkReply &) {
    // Redirects are not followed: they land here as a status like any other.
    if (status == 204) {
        // noUpdate() also needs an empty failure(), so a 204 whose reply fails does not count as
        // "no update".
        m_noUpdate = true;
        return Head::noBody();
    }
    // Other success codes, such as 206, are refused too.
    if (status != 200)
        return Head::refuse(checkFailed, status);
    return Head::readBody();
}

} // namespace quolm::updater
