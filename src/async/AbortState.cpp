#include "async/AbortState.h"

#include "async/AbortSubscription.h"

#include <QTimer>

namespace quolm::detail {

AbortState::AbortState() = default;
AbortState::~AbortState() = default;

void AbortState::abort(const QString &reason) {
    if (m_aborted)
        return;
    m_aborted = true;
    m_reason = reason;
    // The timer may be the one firing right now, so it is stopped, not deleted.
    if (m_timer)
        m_timer->stop();
    m_links.clear();
    // A callback may resume a coroutine that drops the last handle to this
    // state; it has to live until every callback has run.
    const auto self = shared_from_this();
    m_callbacks.fireAll();
}

void AbortState::abortAfter(std::chrono::milliseconds delay, const QString &reason) {
    if (m_aborted)
        return;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
    }
    m_timer->disconnect();
    QObject::connect(m_timer.get(), &QTimer::timeout, [weak = weak_from_this(), reason] {
        if (auto state = weak.lock())
            state->abort(reason);
    });
    m_timer->start(delay);
}

void AbortState::keepLink(AbortSubscription link) {
    if (!m_aborted)
        m_links.push_back(std::move(link));
}

} // namespace quolm::detail
