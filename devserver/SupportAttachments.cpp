/*
 * Keeps support files in memory by id and remembers which client request stored which file. An
 * upload takes two calls, add() and then rememberUpload() with the new id; uploaded() later
 * follows that id through find(), so the account check applies there too.
 */
#include "SupportAttachments.h"

namespace quolm::devserver {

namespace {

// The separator keeps pairs apart: without it "ab" + "c" and "a" + "bc" would share a key.
QString uploadKey(const QString &accountId, const QString &requestId) {
    return accountId + QLatin1Char('\n') + requestId;
}

} // namespace

QJsonObject SupportAttachments::Attachment::record() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("mime"), mime},
            {QStringLiteral("size"), bytes.size()}};
}

const SupportAttachments::Attachment &SupportAttachments::add(const QString &accountId, const QString &name,
                                                              const QString &mime, QByteArray bytes,
                                                              bool uploadedByCustomer) {
    const QString id = QStringLiteral("att_%1").arg(m_nextId++);
    // The reference points into the hash, so use it before the next add() or clear().
    return *m_byId.insert(id, Attachment{id, accountId, name, mime, std::move(bytes), uploadedByCustomer});
}

const SupportAttachments::Attachment *SupportAttachments::find(const QString &accountId,
                                                               const QString &id) const {
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() || it->accountId != accountId ? nullptr : &*it;
}

const SupportAttachments::Attachment *SupportAttachments::uploaded(const QString &accountId,
                                                                   const QString &requestId) const {
    const auto it = m_uploads.constFind(uploadKey(accountId, requestId));
    return it == m_uploads.cend() ? nullptr : find(accountId, *it);
}

void SupportAttachments::rememberUpload(const QString &accountId, const QString &requestId,
                                        const QString &id) {
    m_uploads.insert(uploadKey(accountId, requestId), id);
}

// Ids start again at att_1, so the uploads must go too, or an old request id could lead to a new
// file.
void SupportAttachments::clear() {
    m_byId.clear();
    m_uploads.clear();
    m_nextId = 1;
}

} // namespace quolm::devserver
