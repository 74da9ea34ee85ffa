/*
 * Hands out a numbered token to one holder at a time and takes back only that token.
 */
#include "ui/composer/SendLock.h"

namespace quolm::ui {

std::optional<quint64> SendLock::acquire() {
    if (m_held)
        return std::nullopt;
    m_held = ++m_lastToken;
    return m_held;
}

bool SendLock::release(quint64 token) {
    // An empty m_held is unequal to any token, so releasing a free lock answers false.
    if (m_held != token)
        return false;
    m_held.reset();
    return true;
}

} // namespace quolm::ui
