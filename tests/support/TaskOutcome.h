#pragma once

#include "common/Failure.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace quolm::test {

// Watches a task without blocking, so a test can start several at once and
// look at each one's state while they run: whether it ended, with which value
// or with which failure code.
template <typename T> class TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct State {
        bool done = false;
        std::optional<Value> value;
        QString failure;
    };

public:
    explicit TaskOutcome(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
        , m_watcher(watch(std::move(task), m_state)) {}

    bool done() const { return m_state->done; }
    bool failed() const { return m_state->done && !m_state->value; }
    // Empty unless the task failed.
    const QString &failureCode() const { return m_state->failure; }
    const Value &value() const { return *m_state->value; }

private:
    static QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = true;
            } else {
                state->value = co_await std::move(task);
            }
        } catch (...) {
            state->failure = currentFailureCode();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
    QCoro::Task<> m_watcher;
};

} // namespace quolm::test
