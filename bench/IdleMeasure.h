#pragma once

#include "ProcessUsage.h"

#include <QString>

namespace quolm::test {
class X11BenchDisplay;
}

namespace quolm::bench {

class MeasuredProcess;

// What a process costs at rest: its memory once settled with its window
// shown, then its CPU over the idle period with the window in the
// background. The window is closed the way a window manager's close button
// does, so a client with background running on sends it to the tray itself
// and a bare window only hides. What is left is the cost of the timers and
// sockets that wake the process.
class IdleMeasure {
public:
    struct Figures {
        double rssMiB = 0;
        double cpuMs = 0;
        ProcessUsage::Threads threads;
        QString background;
    };

    // display: where the windows are, or null when they are not on an X
    // display (the window then stays shown).
    IdleMeasure(test::X11BenchDisplay *display, int settleSeconds, int idleSeconds);

    // Lets the process settle and reads its memory.
    void settleShown(MeasuredProcess &process, Figures &figures) const;
    // Closes its window, lets that settle, and reads the CPU it uses over
    // the idle period.
    void idleInBackground(MeasuredProcess &process, Figures &figures) const;

    int settleSeconds() const { return m_settleSeconds; }
    int idleSeconds() const { return m_idleSeconds; }

private:
    test::X11BenchDisplay *m_display;
    int m_settleSeconds;
    int m_idleSeconds;
};

} // namespace quolm::bench
