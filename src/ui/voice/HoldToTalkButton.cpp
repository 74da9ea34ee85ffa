#include "ui/voice/HoldToTalkButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quolm::ui {
namespace {

bool isTalkKey(const QKeyEvent *event) {
    const int key = event->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

HoldToTalkButton::HoldToTalkButton(QWidget *parent)
    : QPushButton(parent) {
    // The hold is the whole meaning; a click (press and release in one) says
    // nothing, and Enter must not click it as a default button would.
    setAutoDefault(false);
}

void HoldToTalkButton::begin() {
    if (m_held)
        return;
    m_held = true;
    setDown(true);
    Q_EMIT talkDown();
}

void HoldToTalkButton::end() {
    if (!m_held)
        return;
    m_held = false;
    setDown(false);
    Q_EMIT talkUp();
}

bool HoldToTalkButton::event(QEvent *event) {
    switch (event->type()) {
    // The system took the pointer away: a touch cancelled, a grab lost to a
    // popup or another window.
    case QEvent::TouchCancel:
    case QEvent::UngrabMouse:
        end();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void HoldToTalkButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    begin();
}

void HoldToTalkButton::mouseMoveEvent(QMouseEvent *event) {
    // The pointer keeps its grab on the button while held, so leaving it is
    // seen here rather than as a leave event.
    if (m_held && !rect().contains(event->position().toPoint()))
        end();
    event->accept();
}

void HoldToTalkButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    end();
}

void HoldToTalkButton::keyPressEvent(QKeyEvent *event) {
    if (!isTalkKey(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats its press (and, on X11, a release before each
    // one); only the first press counts.
    if (!event->isAutoRepeat())
        begin();
}

void HoldToTalkButton::keyReleaseEvent(QKeyEvent *event) {
    if (!isTalkKey(event)) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        end();
}

void HoldToTalkButton::focusOutEvent(QFocusEvent *event) {
    // The key release goes wherever the focus went: the hold ends now.
    end();
    QPushButton::focusOutEvent(event);
}

void HoldToTalkButton::leaveEvent(QEvent *event) {
    end();
    QPushButton::leaveEvent(event);
}

void HoldToTalkButton::hideEvent(QHideEvent *event) {
    // A hidden or disabled button hears no release.
    end();
    QPushButton::hideEvent(event);
}

void HoldToTalkButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        end();
    QPushButton::changeEvent(event);
}

} // namespace quolm::ui
