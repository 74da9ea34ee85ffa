#pragma once

#include <ctime>

namespace quolm::app {

// Nanoseconds on CLOCK_MONOTONIC, the clock another process (a benchmark)
// reads too, so stamps printed by the client compare with its own.
inline long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace quolm::app
