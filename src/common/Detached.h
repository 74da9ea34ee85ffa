#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace quolm {

using FailureHandler = std::function<void(const QString &code)>;

// Starts a task nobody awaits (a timer tick, a menu action, a signal handler)
// and owns its boundary: any exception it raises is caught here and handed to
// onFailure as a code, so nothing escapes into the Qt event loop. Without a
// handler the failure is recorded as a diagnostic warning.
void runDetached(QCoro::Task<> task, FailureHandler onFailure = {});

namespace detail {
template <typename T> QCoro::Task<> droppingResult(QCoro::Task<T> task) {
    co_await std::move(task);
}
} // namespace detail

// The same for a task with a result nobody waits for: it is dropped.
template <typename T> void runDetached(QCoro::Task<T> task, FailureHandler onFailure = {}) {
    runDetached(detail::droppingResult(std::move(task)), std::move(onFailure));
}

// Runs a plain callable (a slot body) with the same boundary.
void runGuarded(const std::function<void()> &body, const FailureHandler &onFailure = {});

} // namespace quolm
