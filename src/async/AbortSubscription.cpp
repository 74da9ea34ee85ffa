#include "async/AbortSubscription.h"

#include "async/AbortState.h"

namespace quolm {

AbortSubscription::AbortSubscription(std::weak_ptr<detail::AbortState> state, detail::CallbackList::Id id)
    : m_state(std::move(state))
    , m_id(id) {}

AbortSubscription::~AbortSubscription() {
    reset();
}

AbortSubscription::AbortSubscription(AbortSubscription &&other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(other.m_id) {
    other.m_state.reset();
}

AbortSubscription &AbortSubscription::operator=(AbortSubscription &&other) noexcept {
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_state.reset();
    }
    return *this;
}

void AbortSubscription::reset() {
    if (auto state = m_state.lock())
        state->removeCallback(m_id);
    m_state.reset();
}

} // namespace quolm
