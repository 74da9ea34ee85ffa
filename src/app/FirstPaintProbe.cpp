#include "app/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace quolm::app {

FirstPaintProbe::FirstPaintProbe(QWidget &widget, QByteArray label, After after)
    : QObject(&widget)
    , m_label(std::move(label))
    , m_after(after) {
    widget.installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Paint || m_reported)
        return false;
    m_reported = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::printf("%s %lld\n", m_label.constData(), ns);
    std::fflush(stdout);
    // Nothing more to watch: later paints cost no filter call.
    watched->removeEventFilter(this);
    // Let the paint finish before leaving the loop.
    if (m_after == After::Exit)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    return false;
}

} // namespace quolm::app
