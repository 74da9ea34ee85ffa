#include "app/FirstPaintProbe.h"

#include "app/FirstPaintWatch.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace quolm::app {

FirstPaintProbe::FirstPaintProbe(QWidget &widget, QByteArray label, After after)
    : QObject(&widget)
    , m_label(std::move(label))
    , m_after(after) {
    connect(new FirstPaintWatch(widget), &FirstPaintWatch::painting, this, &FirstPaintProbe::report);
}

void FirstPaintProbe::report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::printf("%s %lld\n", m_label.constData(), ns);
    std::fflush(stdout);
    // Let the paint finish before leaving the loop.
    if (m_after == After::Exit)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace quolm::app
