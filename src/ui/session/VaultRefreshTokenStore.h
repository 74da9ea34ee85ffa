#pragma once

#include "ui/session/RefreshTokenStore.h"

namespace quolm::ui {

class HostBridge;

// The Host's refresh-token vault, reached through the three host commands
// that only the main window may call. Vault errors pass on as their codes.
class VaultRefreshTokenStore final : public RefreshTokenStore {
public:
    explicit VaultRefreshTokenStore(HostBridge &bridge)
        : m_bridge(bridge) {}

    QCoro::Task<std::optional<QString>> getRefreshToken() override;
    QCoro::Task<> setRefreshToken(QString token) override;
    QCoro::Task<> clearRefreshToken() override;

private:
    HostBridge &m_bridge;
};

} // namespace quolm::ui
