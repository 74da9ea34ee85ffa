#include "ui/session/SessionRefreshTokenStore.h"

#include "ui/core/SessionStore.h"

namespace quolm::ui {

QCoro::Task<std::optional<QString>> SessionRefreshTokenStore::getRefreshToken() {
    auto token = m_store.item(m_key);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<> SessionRefreshTokenStore::setRefreshToken(QString token) {
    m_store.setItem(m_key, token);
    co_return;
}

QCoro::Task<> SessionRefreshTokenStore::clearRefreshToken() {
    m_store.removeItem(m_key);
    co_return;
}

} // namespace quolm::ui
