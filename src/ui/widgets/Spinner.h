#pragma once

#include <QTimer>
#include <QWidget>

namespace quolm::ui {

// A small turning arc beside a loading text. It only turns while shown, so a
// hidden spinner costs nothing; the text beside it is what assistive
// technology reads.
class Spinner final : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr);

    bool turning() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace quolm::ui
