#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace quolm::app {

// Runs work once a window's first frame is painted, so that nothing the
// first view does not show delays it. A window that is never painted (a
// desktop that keeps it unmapped, a window hidden at once) gets the work
// after the fallback delay instead. The work runs once, from the event loop;
// it never runs when the window goes away first.
class AfterFirstFrame final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultFallback{1000};

    AfterFirstFrame(QWidget &window, std::function<void()> work,
                    std::chrono::milliseconds fallback = defaultFallback);

private:
    void run();

    std::function<void()> m_work;
    QTimer m_fallback;
};

} // namespace quolm::app
