#pragma once

#include <QString>

namespace quolm::ui {

class DraftStore;
class SendLock;

// Decides what happens to an account's drafts when the account context is
// reset. A customer who signs out takes them off the device. A session that
// expired is not the customer's choice: like the session's tokens, the
// drafts stay on disk under their account key and come back when the same
// account signs in again; only the copies in memory go.
//
// It remembers the last account key the session learnt, so a sign-out
// after account loads that failed still clears that account's drafts.
class AccountDrafts final {
public:
    AccountDrafts(DraftStore &drafts, SendLock &sendLock);

    // The account identity or website profile gave a key; empty is ignored.
    void learnAccountKey(const QString &accountKey);
    const QString &accountKey() const { return m_accountKey; }

    // Both run on an account-context reset, before the session generation
    // moves, while the key still names the account that was current; both
    // free the send lock.
    // The customer signed out: the account's drafts leave the device.
    void clearForSignOut();
    // Any other reset (the session expired, a sign-in begins): the drafts
    // leave memory and wait on disk for the account to come back.
    void setAside();

private:
    DraftStore &m_drafts;
    SendLock &m_sendLock;
    QString m_accountKey;
};

} // namespace quolm::ui
