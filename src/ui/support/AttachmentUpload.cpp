/*
 * Sends one file as a JSON request and turns the answer into an AttachmentRecord. The caller
 * awaits the task and gets either a record with an id or an exception.
 */
#include "ui/support/AttachmentUpload.h"

#include "common/Failure.h"
#include "ui/net/CoreApi.h"

#include <QJsonObject>
#include <QUuid>

namespace quolm::ui {

QCoro::Task<AttachmentRecord> AttachmentUpload::send(CoreApi &api, QString conversationId, QString name,
                                                     QByteArray bytes, Progress progress,
                                                     AbortSignal signal) {
    QJsonObject body;
    body.insert(QStringLiteral("conversationId"), conversationId);
    body.insert(QStringLiteral("name"), name);
    // Base64 makes 4 characters of every 3 bytes, so a file of 5242880 bytes travels as 6990508
    // characters.
    body.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    // Made anew on each call, so sending the same file again counts as a separate request.
    body.insert(QStringLiteral("clientRequestId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The Base64 copy is what travels; the raw bytes need not stay for the
    // whole upload.
    bytes.clear();
    RequestOptions options = RequestOptions::postJson(body, std::move(signal));
    options.uploadProgress = std::move(progress);
    auto request = api.authorizedRequest(path, std::move(options));
    const HttpResponse response = co_await std::move(request);
    if (!response.ok())
        throw Failure(QString::fromLatin1(uploadRefused), response.status);
    // A successful status is not enough: without a usable id the file could not be attached to a
    // message, so this fails like a refusal and carries the status.
    std::optional<AttachmentRecord> record = AttachmentRecord::fromJson(response.json());
    if (!record)
        throw Failure(QString::fromLatin1(uploadRefused), response.status);
    AttachmentRecord stored = std::move(*record);
    co_return stored;
}

} // namespace quolm::ui
