/*
 * Times an action by running the event loop until an event filter on the widget has seen a paint
 * and the caller's condition holds. The filter and measure() share one flag, so both belong to the
 * widget's thread.
 */
#include "PaintClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

PaintClock::PaintClock(QWidget &widget, int waitMs, std::function<void(const QString &)> onTimeout)
    : m_widget(widget)
    , m_waitMs(waitMs)
    , m_onTimeout(std::move(onTimeout)) {
    widget.installEventFilter(this);
}

double PaintClock::measure(const std::function<void()> &action, const std::function<bool()> &done) {
    // Cleared before the action, so a paint made directly inside it counts.
    m_painted = false;
    QElapsedTimer timer;
    timer.start();
    action();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_painted && done())
            break;
        // A paint that came before the work was done does not count; another must follow.
        m_painted = false;
        if (timer.elapsed() > m_waitMs) {
            m_onTimeout(QStringLiteral("no paint within %1 ms").arg(m_waitMs));
            break;
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

bool PaintClock::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &m_widget && event->type() == QEvent::Paint)
        m_painted = true;
    // Lets the event through, so the widget still paints.
    return false;
}
