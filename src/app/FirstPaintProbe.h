#pragma once

#include <QByteArray>
#include <QObject>

class QWidget;

namespace quolm::app {

// Reports when a widget is first painted, on the monotonic clock that other
// processes share: one line "<label> <nanoseconds>" on stdout, flushed at
// once. Start-up times are measured with it, so it either ends the process
// right after that paint or leaves it running for the idle measurements that
// follow.
class FirstPaintProbe final : public QObject {
    Q_OBJECT
public:
    enum class After { Exit, KeepRunning };

    FirstPaintProbe(QWidget &widget, QByteArray label, After after);

private:
    void report();

    QByteArray m_label;
    After m_after;
};

} // namespace quolm::app
