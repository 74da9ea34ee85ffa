#pragma once

#include <QtGlobal>

namespace quolm {

// Wall-clock and monotonic time, injectable so that tests can move time
// without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Milliseconds on a clock that never goes backwards.
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;

    // The process-wide instance used where no other clock is injected.
    static const Clock &instance();
};

} // namespace quolm
