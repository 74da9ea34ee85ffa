#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

namespace quolm::devserver {

// The files of the support conversations, each owned by one account: the
// customer's uploads and what staff attached to their replies. An upload is
// remembered by its client request id, so a retried upload answers the file
// stored the first time.
class SupportAttachments final {
public:
    static constexpr qsizetype maxBytes = 5'242'880;

    struct Attachment {
        QString id;
        QString accountId;
        QString name;
        QString mime;
        QByteArray bytes;
        // Only the customer's own uploads may go into the customer's messages.
        bool uploadedByCustomer = false;

        // {"id", "name", "mime", "size"}, as answers and messages carry it.
        QJsonObject record() const;
    };

    const Attachment &add(const QString &accountId, const QString &name, const QString &mime,
                          QByteArray bytes, bool uploadedByCustomer);
    // Null for an unknown id and for another account's file alike.
    const Attachment *find(const QString &accountId, const QString &id) const;

    // The file an earlier upload of accountId with requestId stored; null
    // when there was none.
    const Attachment *uploaded(const QString &accountId, const QString &requestId) const;
    void rememberUpload(const QString &accountId, const QString &requestId, const QString &id);

    void clear();

private:
    QHash<QString, Attachment> m_byId;
    // accountId + "\n" + client request id -> attachment id
    QHash<QString, QString> m_uploads;
    qint64 m_nextId = 1;
};

} // namespace quolm::devserver
