#include "ui/widgets/ToggleButton.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(ToggleButton *button) {
    return new ButtonAccessible(button, QAccessible::Button, ButtonAccessible::Meaning::Pressed,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

ToggleButton::ToggleButton(QWidget *parent)
    : QPushButton(parent) {
    installAccessibleFactory<ToggleButton, &accessibleFor>();
    setCheckable(true);
    connect(this, &QPushButton::toggled, this,
            [this] { ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Pressed); });
}

} // namespace quolm::ui
