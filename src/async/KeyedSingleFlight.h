#pragma once

#include "async/AbortSignal.h"
#include "async/SharedResult.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

namespace quolm {

// A SingleFlight per key: calls with the same key share one running
// operation; different keys run independently.
template <typename K, typename T> class KeyedSingleFlight {
public:
    template <typename Operation> QCoro::Task<T> run(K key, Operation operation, AbortSignal signal = {}) {
        auto flight = join(key, std::move(operation));
        co_return co_await flight.wait(std::move(signal));
    }

    bool running(const K &key) const { return m_flights->contains(key); }

private:
    using Flights = QHash<K, SharedResult<T>>;

    template <typename Operation> SharedResult<T> join(const K &key, Operation operation) {
        const auto found = m_flights->constFind(key);
        if (found != m_flights->constEnd() && !found->settled())
            return *found;
        auto flight = SharedResult<T>::start(std::move(operation));
        m_flights->insert(key, flight);
        // Finished flights leave the table, so it holds only running ones.
        flight.whenSettled([weak = std::weak_ptr<Flights>(m_flights), key, flight] {
            auto flights = weak.lock();
            if (!flights)
                return;
            const auto entry = flights->constFind(key);
            if (entry != flights->constEnd() && entry->sameAs(flight))
                flights->erase(entry);
        });
        return flight;
    }

    std::shared_ptr<Flights> m_flights = std::make_shared<Flights>();
};

} // namespace quolm
