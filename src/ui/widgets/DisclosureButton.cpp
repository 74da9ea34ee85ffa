/*
 * Keeps the arrow and the accessible expanded state in step with the checked flag, through one
 * toggled handler connected in the constructor.
 */
#include "ui/widgets/DisclosureButton.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(DisclosureButton *button) {
    return new ButtonAccessible(button, QAccessible::Button, ButtonAccessible::Meaning::Expanded,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

DisclosureButton::DisclosureButton(QWidget *parent)
    : QToolButton(parent) {
    installAccessibleFactory<DisclosureButton, &accessibleFor>();
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The handler below runs only on a change, so the unchecked start needs its arrow set here.
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::toggled, this, [this](bool expanded) {
        setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Expanded);
    });
}

} // namespace quolm::ui
