#include "harness/X11BenchDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace quolm::test {
namespace {

// The windows looked at may go away at any moment; a vanished window is
// simply not found, never a reason to end the benchmark.
int ignoreXErrors(Display *, XErrorEvent *) {
    return 0;
}

} // namespace

X11BenchDisplay::X11BenchDisplay() {
    XSetErrorHandler(ignoreXErrors);
    m_display = XOpenDisplay(nullptr);
}

X11BenchDisplay::~X11BenchDisplay() {
    if (!m_display)
        return;
    if (m_trayOwner)
        XDestroyWindow(m_display, m_trayOwner);
    XCloseDisplay(m_display);
}

std::string X11BenchDisplay::ensureTray() {
    if (!m_display)
        return {};
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(m_display));
    const Atom selection = XInternAtom(m_display, name.c_str(), False);
    if (XGetSelectionOwner(m_display, selection) != None)
        return "the desktop's notification area";
    const Window root = DefaultRootWindow(m_display);
    m_trayOwner = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
    XSetSelectionOwner(m_display, selection, m_trayOwner, CurrentTime);
    XSync(m_display, False);
    if (XGetSelectionOwner(m_display, selection) != m_trayOwner)
        return {};
    // Announced as a tray manager does, for clients already watching.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = long(selection);
    event.xclient.data.l[2] = long(m_trayOwner);
    XSendEvent(m_display, root, False, StructureNotifyMask, &event);
    XSync(m_display, False);
    return "a stand-in notification area (selection " + name + ", no icons drawn)";
}

unsigned long X11BenchDisplay::largestWindowOf(pid_t pid) {
    if (!m_display)
        return 0;
    long long area = 0;
    // A window manager puts each top-level window into a frame of its own,
    // so the client's windows may sit a level or two below the root.
    return searchLargest(DefaultRootWindow(m_display), pid, 3, &area);
}

unsigned long X11BenchDisplay::searchLargest(unsigned long parent, pid_t pid, int depth, long long *area) {
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, parent, &rootReturn, &parentReturn, &children, &count))
        return 0;
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    unsigned long best = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const Window window = children[i];
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        const bool hasPid = XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                               &format, &items, &after, &data) == Success &&
                            data && items == 1 && format == 32;
        const bool owned = hasPid && static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid;
        if (data)
            XFree(data);
        const long long size = static_cast<long long>(attributes.width) * attributes.height;
        if (owned && size > *area) {
            *area = size;
            best = window;
        }
        if (depth > 1) {
            if (const unsigned long inner = searchLargest(window, pid, depth - 1, area))
                best = inner;
        }
    }
    if (children)
        XFree(children);
    return best;
}

bool X11BenchDisplay::isViewable(unsigned long window) {
    if (!m_display)
        return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace quolm::test
