#pragma once

#include "async/AbortSignal.h"
#include "async/CallbackList.h"
#include "common/Failure.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace quolm {

// The value type of the task an operation answers.
template <typename Operation> using OperationResult = typename std::invoke_result_t<Operation &>::value_type;

// The outcome of one piece of work that any number of coroutines may await.
// A QCoro::Task can be awaited by one awaiter only; this keeps the value (or
// the failure) and hands every waiter its own copy. A waiter that passes an
// abort signal can stop waiting without affecting the work or the others.
// Copies share one outcome.
template <typename T> class SharedResult {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State : std::enable_shared_from_this<State> {
        std::optional<Stored> value;
        std::exception_ptr error;
        detail::CallbackList waiters;

        bool settled() const { return value.has_value() || error; }
        void wake() {
            // A waiter may drop the last handle to this state when it resumes.
            const auto self = this->shared_from_this();
            waiters.fireAll();
        }
    };

public:
    SharedResult()
        : m_state(std::make_shared<State>()) {}

    // Runs the operation (a callable answering a QCoro::Task<T>) at once and
    // settles with its outcome. The callable is kept until the task ends, so a
    // coroutine lambda's captures stay valid.
    template <typename Operation> static SharedResult start(Operation operation) {
        SharedResult result;
        drive(std::move(operation), result);
        return result;
    }

    bool settled() const { return m_state->settled(); }
    bool sameAs(const SharedResult &other) const { return m_state == other.m_state; }

    // Settling twice keeps the first outcome.
    template <typename U = T>
    requires(!std::is_void_v<U>) void resolve(U value) {
        if (settled())
            return;
        m_state->value.emplace(std::move(value));
        m_state->wake();
    }
    template <typename U = T>
    requires std::is_void_v<U>
    void resolve() {
        if (settled())
            return;
        m_state->value.emplace();
        m_state->wake();
    }
    void reject(std::exception_ptr error) {
        if (settled())
            return;
        m_state->error = std::move(error);
        m_state->wake();
    }

    // Runs once the outcome is there (at once when it already is).
    void whenSettled(std::function<void()> callback) const {
        if (settled())
            callback();
        else
            m_state->waiters.add(std::move(callback));
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, AbortSignal signal)
            : m_state(std::move(state))
            , m_signal(std::move(signal)) {}

        bool await_ready() {
            if (m_signal.aborted()) {
                m_abortReason = m_signal.reason();
                return true;
            }
            return m_state->settled();
        }

        void await_suspend(std::coroutine_handle<> waiting) {
            // Whichever comes first unhooks the other before resuming: once
            // resumed, this awaiter may be gone.
            m_waiterId = m_state->waiters.add([this, waiting] {
                m_abortSubscription.reset();
                waiting.resume();
            });
            m_abortSubscription = m_signal.onAbort([this, waiting](const QString &reason) {
                m_state->waiters.remove(m_waiterId);
                m_abortReason = reason;
                waiting.resume();
            });
        }

        T await_resume() {
            if (m_abortReason)
                throw Failure(*m_abortReason);
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
        AbortSignal m_signal;
        detail::CallbackList::Id m_waiterId = 0;
        AbortSubscription m_abortSubscription;
        std::optional<QString> m_abortReason;
    };

    // Awaits the outcome; an abort of the signal ends only this wait, with
    // Failure(reason).
    Awaiter wait(AbortSignal signal = {}) const { return Awaiter(m_state, std::move(signal)); }
    Awaiter operator co_await() const { return wait(); }

    // Runs operation and settles result with what it answers or raises.
    template <typename Operation> static QCoro::Task<> drive(Operation operation, SharedResult result) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                result.resolve();
            } else {
                result.resolve(co_await operation());
            }
        } catch (...) {
            result.reject(std::current_exception());
        }
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace quolm
