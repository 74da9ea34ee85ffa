#pragma once

#include <sys/types.h>

#include <string>

typedef struct _XDisplay Display;

namespace quolm::test {

// The X display the benchmark drives: it stands in for the desktop's
// notification area when there is none, so a client with background running
// on can close its window to the tray, and it finds and closes the windows of
// the processes it measures.
class X11BenchDisplay {
public:
    X11BenchDisplay();
    ~X11BenchDisplay();
    X11BenchDisplay(const X11BenchDisplay &) = delete;
    X11BenchDisplay &operator=(const X11BenchDisplay &) = delete;

    // False when no X display could be opened ($DISPLAY unset or refused).
    bool isOpen() const { return m_display != nullptr; }

    // Makes sure a notification area is announced on the default screen:
    // a desktop's own is kept, otherwise this display takes the tray
    // selection (it never embeds icons, which a client cannot tell while its
    // window is hidden). Answers how the tray is provided, or an empty
    // string when the selection could not be taken.
    std::string ensureTray();

    // The largest viewable top-level window that process `pid` owns
    // (_NET_WM_PID), or 0.
    unsigned long largestWindowOf(pid_t pid);
    bool isViewable(unsigned long window);

private:
    unsigned long searchLargest(unsigned long parent, pid_t pid, int depth, long long *area);

    Display *m_display = nullptr;
    unsigned long m_trayOwner = 0;
};

} // namespace quolm::test
