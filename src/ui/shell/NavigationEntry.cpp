#include "ui/shell/NavigationEntry.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(NavigationEntry *entry) {
    return new ButtonAccessible(entry, QAccessible::PageTab, ButtonAccessible::Meaning::Selected,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

NavigationEntry::NavigationEntry(QWidget *parent)
    : QToolButton(parent) {
    installAccessibleFactory<NavigationEntry, &accessibleFor>();
    setProperty("role", QStringLiteral("navEntry"));
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIconSize(QSize(20, 20));
    connect(this, &QToolButton::toggled, this,
            [this] { ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Selected); });
}

} // namespace quolm::ui
