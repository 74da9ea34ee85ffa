#include "async/AbortController.h"

#include "async/AbortState.h"

namespace quolm {

AbortController::AbortController()
    : m_state(std::make_shared<detail::AbortState>()) {}

AbortController::AbortController(const QList<AbortSignal> &parents)
    : AbortController() {
    const std::weak_ptr<detail::AbortState> child = m_state;
    for (const auto &parent : parents) {
        if (m_state->aborted())
            break;
        // The link holds the child weakly: a parent that lives long must not
        // keep every finished child alive.
        auto link = parent.onAbort([child](const QString &reason) {
            if (auto state = child.lock())
                state->abort(reason);
        });
        m_state->keepLink(std::move(link));
    }
}

bool AbortController::aborted() const {
    return m_state->aborted();
}

void AbortController::abort(const QString &reason) {
    m_state->abort(reason);
}

void AbortController::abortAfter(std::chrono::milliseconds delay, const QString &reason) {
    m_state->abortAfter(delay, reason);
}

} // namespace quolm
