#include "common/Detached.h"

#include "common/Failure.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDetached, "quolm.detached")

namespace quolm {
namespace {

void report(const FailureHandler &onFailure, const QString &code) {
    if (onFailure) {
        try {
            onFailure(code);
        } catch (...) {
            qCWarning(lcDetached) << "failure handler raised" << currentFailureCode();
        }
        return;
    }
    qCWarning(lcDetached) << "detached task failed:" << code;
}

QCoro::Task<> guarded(QCoro::Task<> task, FailureHandler onFailure) {
    try {
        co_await std::move(task);
    } catch (...) {
        report(onFailure, currentFailureCode());
    }
}

} // namespace

void runDetached(QCoro::Task<> task, FailureHandler onFailure) {
    // The guard is eager: it runs until its first suspension right here and
    // frees itself when it finishes, so dropping its handle is safe.
    guarded(std::move(task), std::move(onFailure));
}

void runGuarded(const std::function<void()> &body, const FailureHandler &onFailure) {
    try {
        body();
    } catch (...) {
        report(onFailure, currentFailureCode());
    }
}

} // namespace quolm
