#pragma once

#include "ui/session/RefreshTokenStore.h"

namespace quolm::ui {

class SessionStore;

// Outside the Host there is no vault: the token sits in the per-run store
// (memory only), so such a session never survives the process.
class SessionRefreshTokenStore final : public RefreshTokenStore {
public:
    static constexpr auto defaultKey = "quolm_client_refresh";

    SessionRefreshTokenStore(SessionStore &store, QString key = QString::fromLatin1(defaultKey))
        : m_store(store)
        , m_key(std::move(key)) {}

    QCoro::Task<std::optional<QString>> getRefreshToken() override;
    QCoro::Task<> setRefreshToken(QString token) override;
    QCoro::Task<> clearRefreshToken() override;

private:
    SessionStore &m_store;
    QString m_key;
};

} // namespace quolm::ui
