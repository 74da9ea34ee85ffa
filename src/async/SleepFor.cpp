#include "async/SleepFor.h"

#include "async/SharedResult.h"

#include <QTimer>

namespace quolm {

QCoro::Task<> sleepFor(std::chrono::milliseconds delay, AbortSignal signal) {
    SharedResult<void> elapsed;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [elapsed]() mutable { elapsed.resolve(); });
    timer.start(delay);
    co_await elapsed.wait(std::move(signal));
}

} // namespace quolm
