#pragma once

#include "async/AbortSignal.h"
#include "async/SharedResult.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace quolm {

// At most one operation at a time: a call while one runs joins it and gets
// the same value or the same failure; the first call after it ended starts a
// new one. A caller whose signal aborts stops waiting; the operation goes on
// for the others.
template <typename T> class SingleFlight {
public:
    // The operation is a callable answering a QCoro::Task<T>; it is called
    // only when no flight is running.
    template <typename Operation> QCoro::Task<T> run(Operation operation, AbortSignal signal = {}) {
        auto flight = join(std::move(operation));
        co_return co_await flight.wait(std::move(signal));
    }

    bool running() const { return m_current && *m_current && !(*m_current)->settled(); }

    // The next call starts a flight of its own instead of joining the one
    // that runs; that one still ends for those already waiting on it. For a
    // flight whose answer no longer fits (a refresh for an identity that has
    // just ended).
    void forget() { m_current->reset(); }

private:
    using Slot = std::optional<SharedResult<T>>;

    template <typename Operation> SharedResult<T> join(Operation operation) {
        if (running())
            return **m_current;
        auto flight = SharedResult<T>::start(std::move(operation));
        *m_current = flight;
        // Forget the outcome once it is delivered, so a finished flight holds
        // no value (a token, say) longer than its waiters need it.
        flight.whenSettled([weak = std::weak_ptr<Slot>(m_current), flight] {
            auto slot = weak.lock();
            if (slot && *slot && (*slot)->sameAs(flight))
                slot->reset();
        });
        return flight;
    }

    std::shared_ptr<Slot> m_current = std::make_shared<Slot>();
};

} // namespace quolm
