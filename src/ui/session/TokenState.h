#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace quolm {
class Clock;
}

namespace quolm::ui {

struct TokenAnswer;

// The session's tokens as this process holds them: the access token with its
// expiry, in memory only, the refresh token last seen in or written to the
// store, and whether the stored token may still bring the session back.
class TokenState final {
public:
    explicit TokenState(const Clock &clock);

    // The access token while more than `margin` of its life is left.
    std::optional<QString> usableAccessToken(std::chrono::milliseconds margin) const;
    // What is held, whatever its age; an empty token counts as none.
    std::optional<QString> accessToken() const;
    std::optional<QString> knownRefreshToken() const;

    // Holds a sign-in's or a refresh's tokens; the session may be restored
    // from the store again.
    void install(const TokenAnswer &answer);
    void noteRefreshToken(std::optional<QString> refreshToken);
    void dropAccessToken();
    void forget();

    bool restoreBlocked() const { return m_restoreBlocked; }
    void blockRestore() { m_restoreBlocked = true; }

private:
    const Clock &m_clock;
    std::optional<QString> m_accessToken;
    qint64 m_accessExpiresAt = 0;
    std::optional<QString> m_knownRefreshToken;
    bool m_restoreBlocked = false;
};

} // namespace quolm::ui
