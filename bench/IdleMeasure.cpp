/*
 * Takes the resting cost of a running process in two steps that fill one Figures: memory while the
 * window is shown, then CPU as the difference between two samples around the idle period. Waiting
 * goes through MeasuredProcess::stayUp(), so a process that dies during any wait ends the
 * measurement with an error instead of giving low figures.
 */
#include "IdleMeasure.h"

#include "BenchError.h"
#include "MeasuredProcess.h"
#include "harness/X11BenchDisplay.h"
#include "harness/X11WindowClose.h"

#include <QDeadlineTimer>

namespace quolm::bench {
namespace {

constexpr int closeTimeoutMs = 30000;
// After the window is closed: long enough for it to go and for the work its
// going causes to finish before the idle period begins.
constexpr int backgroundSettleMs = 2000;

} // namespace

IdleMeasure::IdleMeasure(test::X11BenchDisplay *display, int settleSeconds, int idleSeconds)
    : m_display(display)
    , m_settleSeconds(settleSeconds)
    , m_idleSeconds(idleSeconds) {}

void IdleMeasure::settleShown(MeasuredProcess &process, Figures &figures) const {
    process.stayUp(m_settleSeconds * 1000, "while settling");
    // Read before idleInBackground() closes the window, so the figure is for a shown window.
    figures.rssMiB = ProcessUsage(process.pid()).residentMiB();
}

void IdleMeasure::idleInBackground(MeasuredProcess &process, Figures &figures) const {
    figures.background = QStringLiteral("window left shown (not on an X display)");
    if (m_display) {
        const unsigned long window = m_display->largestWindowOf(pid_t(process.pid()));
        if (!window)
            throw BenchError(process.who() + QStringLiteral(": no window of it is on the X display"));
        if (!test::requestX11WindowClose(window))
            throw BenchError(QStringLiteral("cannot reach the X display to close the window"));
        // Polls every 50 ms until the window is gone from the screen. Running out of time is not
        // an error: the outcome is recorded in figures.background and the idle period is measured
        // anyway.
        const QDeadlineTimer hidden(closeTimeoutMs);
        while (m_display->isViewable(window) && !hidden.hasExpired())
            process.stayUp(50, "when its window was closed");
        figures.background = m_display->isViewable(window)
                                 ? QStringLiteral("window closed, but it stayed on screen")
                                 : QStringLiteral("window closed and hidden");
    }
    process.stayUp(backgroundSettleMs, "after its window was closed");

    // The counters run from the start of the process, so both samples are needed; startup and
    // closing costs fall before the first one and drop out.
    const ProcessUsage usage(process.pid());
    const double cpuBefore = usage.cpuMs();
    const auto threadsBefore = usage.threads();
    process.stayUp(m_idleSeconds * 1000, "while idle");
    figures.cpuMs = usage.cpuMs() - cpuBefore;
    figures.threads = ProcessUsage::threadUse(threadsBefore, usage.threads());
}

} // namespace quolm::bench
