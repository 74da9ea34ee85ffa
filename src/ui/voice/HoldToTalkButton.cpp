#include "ui/voice/HoldToTalkButton.h"

#include <QEvent>

namespace quolm::ui {

HoldToTalkButton::HoldToTalkButton(QWidget *parent)
    : QPushButton(parent) {
    // The button's own pressed and released cover the pointer, its moving off
    // and back, and Space without repeat.
    connect(this, &QAbstractButton::pressed, this, &HoldToTalkButton::hold);
    connect(this, &QAbstractButton::released, this, &HoldToTalkButton::letGo);
}

void HoldToTalkButton::hold() {
    if (m_held)
        return;
    m_held = true;
    Q_EMIT talkDown();
}

void HoldToTalkButton::letGo() {
    if (!m_held)
        return;
    m_held = false;
    Q_EMIT talkUp();
}

void HoldToTalkButton::focusOutEvent(QFocusEvent *event) {
    // Another window or control took the keyboard: a released key would
    // never reach this button.
    QPushButton::focusOutEvent(event);
    setDown(false);
    letGo();
}

void HoldToTalkButton::hideEvent(QHideEvent *event) {
    QPushButton::hideEvent(event);
    setDown(false);
    letGo();
}

void HoldToTalkButton::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setDown(false);
        letGo();
    }
}

} // namespace quolm::ui
