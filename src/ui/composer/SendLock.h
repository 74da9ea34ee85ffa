#pragma once

#include <QtGlobal>

#include <optional>

namespace quolm::ui {

// Lets one order-message send run at a time: a second send while one runs
// gets no token and does nothing. Every token is new, so the finish of a
// send from before a reset cannot free the lock a later send holds.
class SendLock final {
public:
    // A new token, or none while one is held.
    std::optional<quint64> acquire();
    // Frees the lock only when token is the one held; true when it did.
    bool release(quint64 token);
    // Frees the lock whoever holds it (the account changed).
    void reset() { m_held.reset(); }
    bool busy() const { return m_held.has_value(); }

private:
    std::optional<quint64> m_held;
    quint64 m_lastToken = 0;
};

} // namespace quolm::ui
