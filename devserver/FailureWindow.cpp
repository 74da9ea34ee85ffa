/*
 * Counts recent failures per key, pruning a key's expired entries only when that key is queried.
 */
#include "FailureWindow.h"

namespace quolm::devserver {

bool FailureWindow::limited(const QString &key, qint64 nowMs) {
    auto it = m_failures.find(key);
    if (it == m_failures.end())
        return false;
    const qint64 cutoff = nowMs - m_windowMs;
    // With a window of 1000 at time 5000, a try at 4000 is dropped and one at 4001 counts.
    it->removeIf([cutoff](qint64 at) { return at <= cutoff; });
    if (it->isEmpty()) {
        m_failures.erase(it);
        return false;
    }
    return it->size() >= m_max;
}

} // namespace quolm::devserver
