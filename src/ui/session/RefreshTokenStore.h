#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace quolm::ui {

// Where the refresh token outlives the access token. Inside the Host that is
// the operating system's vault; outside it the per-run store, so a session
// started without the Host ends with the process.
class RefreshTokenStore {
public:
    virtual ~RefreshTokenStore() = default;

    // Nothing stored answers an empty optional, not a failure.
    virtual QCoro::Task<std::optional<QString>> getRefreshToken() = 0;
    virtual QCoro::Task<> setRefreshToken(QString token) = 0;
    virtual QCoro::Task<> clearRefreshToken() = 0;
};

// An empty token is no token, wherever it was read from.
inline std::optional<QString> presentToken(const std::optional<QString> &token) {
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

} // namespace quolm::ui
