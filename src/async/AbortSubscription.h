#pragma once

#include "async/CallbackList.h"

#include <memory>

namespace quolm {

namespace detail {
class AbortState;
}

// Keeps an abort callback registered while it lives; destroying it removes
// the callback, so an object that goes away is never called back.
class AbortSubscription {
public:
    AbortSubscription() = default;
    AbortSubscription(std::weak_ptr<detail::AbortState> state, detail::CallbackList::Id id);
    ~AbortSubscription();

    AbortSubscription(AbortSubscription &&other) noexcept;
    AbortSubscription &operator=(AbortSubscription &&other) noexcept;
    AbortSubscription(const AbortSubscription &) = delete;
    AbortSubscription &operator=(const AbortSubscription &) = delete;

    void reset();

private:
    std::weak_ptr<detail::AbortState> m_state;
    detail::CallbackList::Id m_id = 0;
};

} // namespace quolm
