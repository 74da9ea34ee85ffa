#pragma once

#include <QObject>

class QWidget;

namespace quolm::app {

// Reports when a window is first painted, on the monotonic clock that other
// processes share, and ends the process. Start-up time is measured with it.
class FirstPaintProbe final : public QObject {
    Q_OBJECT
public:
    explicit FirstPaintProbe(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_reported = false;
};

} // namespace quolm::app
