#include "common/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace quolm {

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

const Clock &SystemClock::instance() {
    static const SystemClock clock;
    return clock;
}

} // namespace quolm
