#pragma once

#include "async/AbortSignal.h"
#include "async/SharedResult.h"

#include <QCoroTask>

namespace quolm {

// Runs operations one after another in the order they were handed in. A
// failing operation fails only its own caller; the next one still runs. A
// caller whose signal aborts stops waiting, but its operation keeps its place
// and runs, so a write that was queued is never lost halfway.
class SerialQueue {
public:
    SerialQueue();

    // The operation is a callable answering a QCoro::Task; it is kept until
    // its task ends.
    template <typename Operation>
    QCoro::Task<OperationResult<Operation>> run(Operation operation, AbortSignal signal = {}) {
        auto result = enqueue(std::move(operation));
        co_return co_await result.wait(std::move(signal));
    }

    // True while an operation runs or waits.
    bool busy() const { return !m_tail.settled(); }

private:
    template <typename Operation> SharedResult<OperationResult<Operation>> enqueue(Operation operation) {
        using T = OperationResult<Operation>;
        const SharedResult<void> previous = m_tail;
        const SharedResult<void> done;
        m_tail = done;
        SharedResult<T> result;
        runAfter(previous, std::move(operation), result, done);
        return result;
    }

    template <typename Operation, typename T>
    static QCoro::Task<> runAfter(SharedResult<void> previous, Operation operation, SharedResult<T> result,
                                  SharedResult<void> done) {
        // The previous link never fails: each link resolves `done` whatever
        // its operation did.
        co_await previous;
        co_await SharedResult<T>::drive(std::move(operation), result);
        done.resolve();
    }

    SharedResult<void> m_tail;
};

} // namespace quolm
