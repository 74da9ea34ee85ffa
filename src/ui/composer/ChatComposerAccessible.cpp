#include "ui/composer/ChatComposerAccessible.h"

#include "ui/composer/ChatComposer.h"

namespace quolm::ui {

ChatComposerAccessible::ChatComposerAccessible(ChatComposer *composer)
    : QAccessibleWidget(composer, QAccessible::Form) {}

QAccessible::State ChatComposerAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<const ChatComposer *>(widget())->sending();
    return state;
}

void ChatComposerAccessible::notifyBusyChanged(ChatComposer *composer) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(composer, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace quolm::ui
