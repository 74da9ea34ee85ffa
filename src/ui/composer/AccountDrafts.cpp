#include "ui/composer/AccountDrafts.h"

#include "ui/composer/DraftStore.h"
#include "ui/composer/SendLock.h"

namespace quolm::ui {

AccountDrafts::AccountDrafts(DraftStore &drafts, SendLock &sendLock)
    : m_drafts(drafts)
    , m_sendLock(sendLock) {}

void AccountDrafts::learnAccountKey(const QString &accountKey) {
    if (!accountKey.isEmpty())
        m_accountKey = accountKey;
}

void AccountDrafts::clearForSignOut() {
    m_sendLock.reset();
    if (m_accountKey.isEmpty())
        return;
    m_drafts.clearAccount(m_accountKey);
    m_accountKey.clear();
}

void AccountDrafts::setAside() {
    m_sendLock.reset();
    if (!m_accountKey.isEmpty())
        m_drafts.hideAccount(m_accountKey);
}

} // namespace quolm::ui
