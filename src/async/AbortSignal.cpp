#include "async/AbortSignal.h"

#include "async/AbortState.h"
#include "common/Failure.h"

namespace quolm {

bool AbortSignal::aborted() const {
    return m_state && m_state->aborted();
}

QString AbortSignal::reason() const {
    return m_state ? m_state->reason() : QString();
}

void AbortSignal::throwIfAborted() const {
    if (aborted())
        throw Failure(m_state->reason());
}

AbortSubscription AbortSignal::onAbort(std::function<void(const QString &reason)> callback) const {
    if (!m_state)
        return {};
    if (m_state->aborted()) {
        callback(m_state->reason());
        return {};
    }
    const std::weak_ptr<detail::AbortState> weak = m_state;
    const auto id = m_state->addCallback([weak, callback = std::move(callback)] {
        if (auto state = weak.lock())
            callback(state->reason());
    });
    return AbortSubscription(weak, id);
}

AbortSignal AbortSignal::timeout(std::chrono::milliseconds delay, const QString &reason) {
    auto state = std::make_shared<detail::AbortState>();
    state->abortAfter(delay, reason);
    return AbortSignal(std::move(state));
}

AbortSignal::Awaiter::Awaiter(std::shared_ptr<detail::AbortState> state)
    : m_state(std::move(state)) {}

bool AbortSignal::Awaiter::await_ready() const noexcept {
    return m_state && m_state->aborted();
}

void AbortSignal::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
    // A signal that can never abort keeps its waiter suspended for good.
    if (!m_state)
        return;
    const auto id = m_state->addCallback([waiting] { waiting.resume(); });
    m_subscription = AbortSubscription(m_state, id);
}

QString AbortSignal::Awaiter::await_resume() const {
    return m_state ? m_state->reason() : QString();
}

} // namespace quolm
