/*
 * Lets two triggers race for one piece of work, the window's first painting signal and a
 * single-shot timer; whichever reaches run first empties m_work, so the other finds nothing to do.
 */
#include "app/AfterFirstFrame.h"

#include "app/FirstPaintWatch.h"

#include <QWidget>

#include <utility>

namespace quolm::app {

AfterFirstFrame::AfterFirstFrame(QWidget &window, std::function<void()> work,
                                 std::chrono::milliseconds fallback)
    : QObject(&window)
    , m_work(std::move(work)) {
    auto *watch = new FirstPaintWatch(window);
    // Queued: the frame is finished and on screen before the work starts.
    connect(watch, &FirstPaintWatch::painting, this, &AfterFirstFrame::run, Qt::QueuedConnection);
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &AfterFirstFrame::run);
    m_fallback.start(fallback);
}

void AfterFirstFrame::run() {
    if (!m_work)
        return;
    m_fallback.stop();
    // Emptied before the call, so work that spins the event loop cannot be started twice.
    auto work = std::exchange(m_work, {});
    deleteLater();
    work();
}

} // namespace quolm::app
