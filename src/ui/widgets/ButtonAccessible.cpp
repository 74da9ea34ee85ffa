#include "ui/widgets/ButtonAccessible.h"

#include <QAbstractButton>

namespace quolm::ui {

ButtonAccessible::ButtonAccessible(QAbstractButton *button, QAccessible::Role role, Meaning meaning,
                                   QString action)
    : QAccessibleWidget(button, role)
    , m_meaning(meaning)
    , m_action(std::move(action)) {}

QAbstractButton *ButtonAccessible::button() const {
    return static_cast<QAbstractButton *>(widget());
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const bool on = button()->isChecked();
    switch (m_meaning) {
    case Meaning::Checked:
        state.checkable = true;
        state.checked = on;
        break;
    case Meaning::Selected:
        state.selectable = true;
        state.selected = on;
        break;
    case Meaning::Expanded:
        state.expandable = true;
        state.expanded = on;
        state.collapsed = !on;
        break;
    case Meaning::Pressed:
        state.checkable = true;
        state.checked = on;
        // Held by the pointer, or kept down because it is on.
        state.pressed = on || button()->isDown();
        return state;
    }
    state.pressed = button()->isDown();
    return state;
}

QStringList ButtonAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled())
        names << m_action;
    names << QAccessibleWidget::actionNames();
    return names;
}

void ButtonAccessible::doAction(const QString &actionName) {
    if (actionName != m_action)
        return QAccessibleWidget::doAction(actionName);
    // A click, as by mouse or keyboard: it flips or keeps the flag the way
    // the button does and emits `clicked`, which is what the application
    // answers.
    if (widget()->isEnabled())
        button()->click();
}

void ButtonAccessible::notifyChanged(QAbstractButton *button, Meaning meaning) {
    if (!QAccessible::isActive())
        return;
    switch (meaning) {
    case Meaning::Checked:
        // The button announces its checked flag itself.
        break;
    case Meaning::Selected: {
        // The Linux bridge reports "selected" from a selection event.
        QAccessibleEvent event(button, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case Meaning::Expanded: {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case Meaning::Pressed: {
        // The checked flag the button announces itself; its pressed state
        // follows it here.
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
        break;
    }
    }
}

} // namespace quolm::ui
