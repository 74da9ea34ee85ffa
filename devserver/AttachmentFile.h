#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <variant>

namespace quolm::devserver {

// A file on its way into a support conversation, checked as the support
// service checks every file whoever sends it: a name, Base64 content, at
// most SupportAttachments::maxBytes, and one of the allowed types.
class AttachmentFile final {
public:
    QString name;
    QString mime;
    QByteArray bytes;

    struct Refusal {
        QString code;
        int status = 400;
        QString why;
    };
    using Checked = std::variant<AttachmentFile, Refusal>;

    // name a non-empty string of at most 255 characters (else 400
    // INVALID_REQUEST), data strict Base64 (400 INVALID_ATTACHMENT_DATA),
    // then 413 ATTACHMENT_TOO_LARGE and 415 ATTACHMENT_TYPE_NOT_ALLOWED.
    static Checked fromBase64(const QJsonValue &name, const QJsonValue &data);
    // What staff attach in the fixture and through /dev/: {"name", "data":
    // Base64} as above, or {"sample": "png"|"pdf", "name"?} for a small
    // image or document made on the spot.
    static Checked fromEntry(const QJsonValue &entry);

private:
    static Checked checked(const QString &name, QByteArray bytes);
};

} // namespace quolm::devserver
