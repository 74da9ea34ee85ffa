#include "app/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace quolm::app {

FirstPaintProbe::FirstPaintProbe(QWidget &window)
    : QObject(&window) {
    window.installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject *, QEvent *event) {
    if (event->type() == QEvent::Paint && !m_reported) {
        m_reported = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
        std::printf("first-paint-ns %lld\n", ns);
        std::fflush(stdout);
        // Let the paint finish before leaving the loop.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return false;
}

} // namespace quolm::app
