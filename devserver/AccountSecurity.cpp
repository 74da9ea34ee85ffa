/*
 * Keeps the short-lived states of Google linking and the count of failed unlink attempts, both in
 * memory. A state is issued by beginLink, can be looked up repeatedly with linkAccount, and is
 * used up by spendLink; only its SHA-256 digest is stored.
 */
#include "AccountSecurity.h"

#include "common/Clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace quolm::devserver {

AccountSecurity::AccountSecurity()
    : m_clock(&SystemClock::instance()) {}

qint64 AccountSecurity::now() const {
    return m_clock->nowMs();
}

void AccountSecurity::clear() {
    m_links.clear();
    m_unbindFailures.clear();
}

QByteArray AccountSecurity::digest(const QString &state) {
    return QCryptographicHash::hash(state.toUtf8(), QCryptographicHash::Sha256);
}

QString AccountSecurity::beginLink(const QString &accountId) {
    const qint64 at = now();
    m_links.removeIf([at](const auto &entry) { return entry.value().expiresAtMs <= at; });
    // Runs before the insert, so the table never exceeds maxLinkStates. All states live equally
    // long, so the earliest expiry marks the oldest.
    while (m_links.size() >= maxLinkStates) {
        auto oldest = m_links.begin();
        for (auto it = m_links.begin(); it != m_links.end(); ++it) {
            if (it->expiresAtMs < oldest->expiresAtMs)
                oldest = it;
        }
        m_links.erase(oldest);
    }

    QByteArray bytes(32, Qt::Uninitialized);
    // Eight 32-bit words fill the 32 bytes exactly; changing one size means changing the other.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    const QString state =
        QStringLiteral("qgl_") +
        QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_links.insert(digest(state), LinkGrant{accountId, at + linkStateLifetimeMs});
    return state;
}

QString AccountSecurity::linkAccount(const QString &state) const {
    const auto grant = m_links.constFind(digest(state));
    // A state is already expired at the exact millisecond of expiresAtMs, matching the purge in
    // beginLink.
    if (grant == m_links.constEnd() || grant->expiresAtMs <= now())
        return {};
    return grant->accountId;
}

QString AccountSecurity::spendLink(const QString &state) {
    // The account must be read before the removal; a second call with the same state returns an
    // empty string.
    const QString accountId = linkAccount(state);
    m_links.remove(digest(state));
    return accountId;
}

bool AccountSecurity::unbindLimited(const QString &accountId) {
    return m_unbindFailures.limited(accountId, now());
}

void AccountSecurity::recordUnbindFailure(const QString &accountId) {
    m_unbindFailures.record(accountId, now());
}

} // namespace quolm::devserver
