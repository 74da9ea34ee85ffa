#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Milliseconds from an action until the paint of a widget that follows it
// (and until `done` holds, for work that takes more than one paint).
class PaintClock final : public QObject {
public:
    // A paint that does not come within waitMs is reported to onTimeout,
    // which ends the benchmark.
    PaintClock(QWidget &widget, int waitMs, std::function<void(const QString &)> onTimeout);

    double measure(
        const std::function<void()> &action, const std::function<bool()> &done = [] { return true; });

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_widget;
    int m_waitMs;
    std::function<void(const QString &)> m_onTimeout;
    bool m_painted = false;
};
