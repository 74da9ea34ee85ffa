#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quolm::ui {

// Whether the customer is looking at the main window: it is visible and has
// the keyboard focus. Recomputed on every show, hide, activation and
// deactivation of the window; it gates read marking, native notifications
// and the pre-sales panel.
class WindowActivity final : public QObject {
    Q_OBJECT
public:
    explicit WindowActivity(QObject *parent = nullptr);

    // Follows the top-level window of `widget`, now and whenever the widget
    // moves into another window.
    void watch(QWidget *widget);

    bool active() const { return m_active; }

Q_SIGNALS:
    void activeChanged(bool active);
    // The window gained the focus or became visible.
    void attentionGained();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recompute();

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
    bool m_visible = false;
    bool m_active = false;
};

} // namespace quolm::ui
