#include "ui/widgets/DisclosureButton.h"

#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(const QString &className, QObject *object) {
    auto *button = qobject_cast<DisclosureButton *>(object);
    if (!button || className != QLatin1String(DisclosureButton::staticMetaObject.className()))
        return nullptr;
    return new ButtonAccessible(button, QAccessible::Button, ButtonAccessible::Meaning::Expanded,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

DisclosureButton::DisclosureButton(QWidget *parent)
    : QToolButton(parent) {
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::toggled, this, [this](bool expanded) {
        setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Expanded);
    });
}

} // namespace quolm::ui
