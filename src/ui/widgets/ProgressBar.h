#pragma once

#include <QWidget>

namespace quolm::ui {

// A thin rounded track whose filled part is a percentage of its width.
// Assistive technology hears a progress bar with that value, from 0 to 100.
class ProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    // Kept within 0–100; a value that is not a number counts as 0.
    void setValue(double percent);
    double value() const { return m_value; }

    // The value a percentage is shown as: within 0–100, NaN as 0.
    static double clamped(double percent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
};

} // namespace quolm::ui
