#pragma once

#include "common/Clock.h"

namespace quolm::test {

// A clock that moves only when the test says so.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 nowMs = 1'700'000'000'000)
        : m_now(nowMs) {}

    qint64 nowMs() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }

    void advance(qint64 ms) {
        m_now += ms;
        m_monotonic += ms;
    }

private:
    qint64 m_now;
    qint64 m_monotonic = 0;
};

} // namespace quolm::test
