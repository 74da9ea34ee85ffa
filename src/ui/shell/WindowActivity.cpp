#include "ui/shell/WindowActivity.h"

#include <QEvent>
#include <QWidget>

namespace quolm::ui {

WindowActivity::WindowActivity(QObject *parent)
    : QObject(parent) {}

void WindowActivity::watch(QWidget *widget) {
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = widget;
    if (m_widget)
        m_widget->installEventFilter(this);
    recompute();
}

bool WindowActivity::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
        recompute();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivity::recompute() {
    QWidget *window = m_widget ? m_widget->window() : nullptr;
    if (window != m_window) {
        if (m_window && m_window != m_widget)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window && m_window != m_widget)
            m_window->installEventFilter(this);
    }
    const bool visible = m_window && m_window->isVisible() && !m_window->isMinimized();
    const bool active = visible && m_window->isActiveWindow();
    const bool attention = (visible && !m_visible) || (active && !m_active);
    m_visible = visible;
    if (active != m_active) {
        m_active = active;
        Q_EMIT activeChanged(active);
    }
    if (attention)
        Q_EMIT attentionGained();
}

} // namespace quolm::ui
