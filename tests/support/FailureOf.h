#pragma once

#include "common/Failure.h"
#include "harness/AwaitTask.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace quolm::test {

// The code a task raises, or an empty string when it finishes.
inline QString failureCodeOf(QCoro::Task<> task) {
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return currentFailureCode();
    }
    return {};
}

// The code a call raises, or none when it returns.
inline std::optional<QString> failureOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const Failure &failure) {
        return failure.code();
    }
    return std::nullopt;
}

} // namespace quolm::test
