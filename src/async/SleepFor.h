#pragma once

#include "async/AbortSignal.h"

#include <QCoroTask>

#include <chrono>

namespace quolm {

// Waits for the delay on the event loop. An abort ends the wait early with
// Failure(reason); a signal that has already aborted fails at once.
QCoro::Task<> sleepFor(std::chrono::milliseconds delay, AbortSignal signal = {});

} // namespace quolm
