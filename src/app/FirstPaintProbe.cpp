/*
 * Prints one stamped line when its widget's first paint event arrives and, when asked, ends the
 * process once that paint is done.
 */
#include "app/FirstPaintProbe.h"

#include "app/FirstPaintWatch.h"
#include "app/MonotonicNs.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace quolm::app {

FirstPaintProbe::FirstPaintProbe(QWidget &widget, QByteArray label, After after)
    : QObject(&widget)
    , m_label(std::move(label))
    , m_after(after) {
    connect(new FirstPaintWatch(widget), &FirstPaintWatch::painting, this, &FirstPaintProbe::report);
}

void FirstPaintProbe::report() {
    // The stamp is taken before the widget draws, so the drawing is not in the figure.
    std::printf("%s %lld\n", m_label.constData(), monotonicNs());
    std::fflush(stdout);
    // Let the paint finish before leaving the loop.
    if (m_after == After::Exit)
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace quolm::app
