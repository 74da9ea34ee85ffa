#pragma once

#include "common/BoundedReplyReader.h"

namespace quolm::updater {

// Reads the update service's answer to a check: 204 (no update) or 200 with
// the release record. The body is read as it arrives and the reply ends as
// soon as the body passes maxBytes (or its declared length does), so a
// service that sends without end costs at most that much memory.
//
// Once done, failure() is "UPDATE_CHECK_FAILED" for transport and status
// (failureStatus() names the status when there was one) and
// "UPDATE_RECORD_INVALID" for a body too long, or empty when the answer was
// read.
class ReleaseRecordReader final : public BoundedReplyReader {
    Q_OBJECT
public:
    // A release record is a few hundred bytes; anything near this is none.
    static constexpr qint64 defaultMaxBytes = 64 * 1024;

    // Takes over reply, which must belong to a living network manager.
    ReleaseRecordReader(QNetworkReply *reply, qint64 maxBytes, QObject *parent = nullptr);

    // 204: the service has no update.
    bool noUpdate() const { return m_noUpdate && failure().isEmpty(); }

private:
    Head checkHead(int status, const QNetworkReply &reply) override;

    bool m_noUpdate = false;
};

} // namespace quolm::updater
