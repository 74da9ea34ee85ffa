#include "ui/composer/DraftBinding.h"

namespace quolm::ui {

DraftBinding::DraftBinding(DraftStore &store, QObject *parent)
    : DraftBinding(store, QString(), QString(), parent) {}

DraftBinding::DraftBinding(DraftStore &store, QString accountKey, QString conversationKey, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_accountKey(std::move(accountKey))
    , m_conversationKey(std::move(conversationKey))
    , m_unsubscribe(store.subscribe([this] { Q_EMIT changed(); })) {}

DraftBinding::~DraftBinding() {
    m_unsubscribe();
}

DraftRecord DraftBinding::record() const {
    return m_store ? m_store->read(m_accountKey, m_conversationKey) : DraftRecord{};
}

DraftRecord DraftBinding::setText(const QString &text) {
    return m_store ? m_store->write(m_accountKey, m_conversationKey, text) : DraftRecord{};
}

void DraftBinding::setKeys(const QString &accountKey, const QString &conversationKey) {
    if (accountKey == m_accountKey && conversationKey == m_conversationKey)
        return;
    m_accountKey = accountKey;
    m_conversationKey = conversationKey;
    Q_EMIT changed();
}

} // namespace quolm::ui
