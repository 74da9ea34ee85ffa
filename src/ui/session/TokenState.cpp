#include "ui/session/TokenState.h"

#include "common/Clock.h"
#include "ui/session/RefreshTokenStore.h"
#include "ui/session/TokenAnswer.h"

namespace quolm::ui {

TokenState::TokenState(const Clock &clock)
    : m_clock(clock) {}

std::optional<QString> TokenState::usableAccessToken(std::chrono::milliseconds margin) const {
    if (m_accessToken && m_clock.nowMs() < m_accessExpiresAt - margin.count())
        return m_accessToken;
    return std::nullopt;
}

std::optional<QString> TokenState::accessToken() const {
    return presentToken(m_accessToken);
}

std::optional<QString> TokenState::knownRefreshToken() const {
    return presentToken(m_knownRefreshToken);
}

void TokenState::install(const TokenAnswer &answer) {
    m_knownRefreshToken = answer.refreshToken;
    m_accessToken = answer.accessToken;
    m_accessExpiresAt = m_clock.nowMs() + qint64(answer.accessExpiresInSeconds * 1000);
    m_restoreBlocked = false;
}

void TokenState::noteRefreshToken(std::optional<QString> refreshToken) {
    m_knownRefreshToken = std::move(refreshToken);
}

void TokenState::dropAccessToken() {
    m_accessToken.reset();
    m_accessExpiresAt = 0;
}

void TokenState::forget() {
    dropAccessToken();
    m_knownRefreshToken.reset();
}

} // namespace quolm::ui
