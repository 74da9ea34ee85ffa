#pragma once

#include "ui/support/AttachmentRecord.h"
#include "ui/support/SupportConversation.h"
#include "ui/support/SupportMessage.h"
#include "ui/support/SupportProgressItem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;

// What one support message carries to the server. It has a constructor (it
// is no aggregate), so building it inside an awaited call is safe.
class SupportOutgoingMessage final {
public:
    SupportOutgoingMessage(QString message, QString clientRequestId, QList<AttachmentRecord> attachments = {})
        : m_message(std::move(message))
        , m_clientRequestId(std::move(clientRequestId))
        , m_attachments(std::move(attachments)) {}

    const QString &message() const { return m_message; }
    const QString &clientRequestId() const { return m_clientRequestId; }
    const QList<AttachmentRecord> &attachments() const { return m_attachments; }

private:
    QString m_message;
    QString m_clientRequestId;
    QList<AttachmentRecord> m_attachments;
};

// The customer's side of the support endpoints, over the session's
// authorized requests. Every refused answer (any status outside 2xx) raises
// Failure with the body's `error`, else "SUPPORT_REQUEST_FAILED", and the
// status; the transport's and the session's own failures pass through.
class SupportClient final {
public:
    static inline const QString requestFailed = QStringLiteral("SUPPORT_REQUEST_FAILED");

    explicit SupportClient(CoreApi &api)
        : m_api(api) {}

    // Callers compare its session generation to drop answers of an earlier
    // account context.
    CoreApi &api() const { return m_api; }

    // The customer's conversations, the current one first.
    QCoro::Task<QList<SupportConversation>> list();
    // Opens a conversation; the same request id answers the same
    // conversation, so a retry never opens a second one. An answer without a
    // usable `conversation` fails with "SUPPORT_REQUEST_FAILED".
    QCoro::Task<SupportConversation> create(QString requestId);
    // The messages whose sequence is above afterSequence (0: all of them).
    QCoro::Task<QList<SupportMessage>> messages(QString conversationId, qint64 afterSequence);
    // The stored message as the server answers it; none when the answer
    // holds no usable one (the next load brings it).
    QCoro::Task<std::optional<SupportMessage>> send(QString conversationId, SupportOutgoingMessage body);
    // Marks the conversation read through that message; the answer's body
    // says nothing more.
    QCoro::Task<> read(QString conversationId, QString messageId);
    // The bytes of an attached file, whatever its type.
    QCoro::Task<QByteArray> fetchAttachment(QString attachmentId);
    // The customer's support cases and financial requests. A 404 (a server
    // without the feature) is a refusal like any other: the caller decides
    // what it means.
    QCoro::Task<QList<SupportProgressItem>> customerProgress();

    static QString conversationsPath();
    static QString conversationPath(const QString &conversationId);
    static QString attachmentPath(const QString &attachmentId);
    static QString customerProgressPath();

private:
    QCoro::Task<QByteArray> call(QString path, std::optional<QJsonObject> body);

    CoreApi &m_api;
};

} // namespace quolm::ui
