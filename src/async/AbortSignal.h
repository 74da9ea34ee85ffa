#pragma once

#include "async/AbortSubscription.h"

#include <QString>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace quolm {

namespace detail {
class AbortState;
}

// The reason an abort carries when its controller names none.
inline constexpr auto abortedReason = "ABORTED";

// The read side of an AbortController: work that takes a signal checks it,
// subscribes to it, or awaits it. The reason is a failure code, so work that
// stops because of an abort fails with Failure(reason). A default-made signal
// never aborts.
class AbortSignal {
public:
    AbortSignal() = default;

    bool aborted() const;
    // Empty while not aborted.
    QString reason() const;

    // Raises Failure(reason) when aborted.
    void throwIfAborted() const;

    // The callback runs once, on abort, while the subscription lives. On a
    // signal that has already aborted it runs at once.
    [[nodiscard]] AbortSubscription onAbort(std::function<void(const QString &reason)> callback) const;

    // A signal that aborts with the reason after the delay.
    static AbortSignal timeout(std::chrono::milliseconds delay, const QString &reason);

    // co_await signal: resumes when the signal aborts and answers the reason.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::AbortState> state);
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        QString await_resume() const;

    private:
        std::shared_ptr<detail::AbortState> m_state;
        AbortSubscription m_subscription;
    };
    Awaiter operator co_await() const { return Awaiter(m_state); }

private:
    friend class AbortController;
    explicit AbortSignal(std::shared_ptr<detail::AbortState> state)
        : m_state(std::move(state)) {}

    std::shared_ptr<detail::AbortState> m_state;
};

} // namespace quolm
