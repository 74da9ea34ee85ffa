#pragma once

#include "FailureWindow.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// The memory of the account view's two guarded actions: the single-use
// states that carry a Google link from the client through the browser's
// consent page, and the recent wrong passwords given to unlink Google. A
// state is kept only as its SHA-256 digest, as the sign-in tokens are, and a
// password is never kept at all.
class AccountSecurity final {
public:
    static constexpr qint64 linkStateLifetimeMs = 10 * 60'000;
    // A client that loops on "begin" must not grow the server without bound.
    static constexpr int maxLinkStates = 1000;
    static constexpr int maxUnbindFailures = 5;
    static constexpr qint64 unbindFailureWindowMs = 60'000;

    AccountSecurity();

    // The clock stays when the state is cleared; tests hand in a manual one.
    void setClock(const Clock &clock) { m_clock = &clock; }
    // Every state and failure record goes, as with a new demo world.
    void clear();

    // A new state for linking Google to accountId; URL-safe as it is.
    QString beginLink(const QString &accountId);
    // The account a live (issued, unspent, unexpired) state was issued for;
    // empty for any other state.
    QString linkAccount(const QString &state) const;
    // Spends a live state and answers its account, as linkAccount; a spent
    // state never answers again.
    QString spendLink(const QString &state);

    // Whether accountId gave maxUnbindFailures wrong passwords within the
    // last unbindFailureWindowMs.
    bool unbindLimited(const QString &accountId);
    void recordUnbindFailure(const QString &accountId);

private:
    struct LinkGrant {
        QString accountId;
        qint64 expiresAtMs = 0;
    };

    qint64 now() const;
    static QByteArray digest(const QString &state);

    const Clock *m_clock;
    QHash<QByteArray, LinkGrant> m_links;                                     // by digest of the state
    FailureWindow m_unbindFailures{maxUnbindFailures, unbindFailureWindowMs}; // by account id
};

} // namespace quolm::devserver
