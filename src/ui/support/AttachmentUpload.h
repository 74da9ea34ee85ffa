#pragma once

#include "async/AbortSignal.h"
#include "ui/support/AttachmentRecord.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

namespace quolm::ui {

class CoreApi;

// One file to the support attachment endpoint: its bytes in Base64 inside
// JSON, under a fresh client request id, answered by the stored record.
class AttachmentUpload final {
public:
    // A non-2xx answer, or a 2xx one that holds no usable record.
    static constexpr auto uploadRefused = "ATTACHMENT_UPLOAD_REFUSED";
    static inline const QString path = QStringLiteral("/api/v1/support/attachments");

    using Progress = std::function<void(qint64 sent, qint64 total)>;

    // `name` is what the server stores and shows: a file name, never a local
    // path. Fails with "ATTACHMENT_UPLOAD_REFUSED", or what authorizedRequest
    // fails with.
    static QCoro::Task<AttachmentRecord> send(CoreApi &api, QString conversationId, QString name,
                                              QByteArray bytes, Progress progress, AbortSignal signal);
};

} // namespace quolm::ui
