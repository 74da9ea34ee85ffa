/*
 * Blocks the caller in a nested event loop, ended by a single-shot timer armed beforehand.
 */
#include "EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

namespace quolm::devserver {

void EventLoopWait::wait(int ms) {
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace quolm::devserver
