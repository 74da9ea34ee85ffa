#include "ui/session/VaultRefreshTokenStore.h"

#include "ui/core/HostBridge.h"

namespace quolm::ui {

QCoro::Task<std::optional<QString>> VaultRefreshTokenStore::getRefreshToken() {
    const QJsonValue value = co_await m_bridge.invoke(QStringLiteral("secure_refresh_get"));
    // The vault answers null when it holds nothing.
    if (!value.isString() || value.toString().isEmpty())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> VaultRefreshTokenStore::setRefreshToken(QString token) {
    QJsonObject args;
    args.insert(QStringLiteral("token"), token);
    co_await m_bridge.invoke(QStringLiteral("secure_refresh_set"), args);
}

QCoro::Task<> VaultRefreshTokenStore::clearRefreshToken() {
    co_await m_bridge.invoke(QStringLiteral("secure_refresh_delete"));
}

} // namespace quolm::ui
