/*
 * Builds a checkable navigation button that assistive technology meets as a tab, with its checked
 * state presented as selection.
 */
#include "ui/core/NavigationEntry.h"

#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

// Qt may ask with the names of base classes as well, and the cast also accepts subclasses. The
// exact name check limits the answer to this class; null leaves the object to other factories.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object) {
    auto *entry = qobject_cast<NavigationEntry *>(object);
    if (!entry || className != QLatin1String(NavigationEntry::staticMetaObject.className()))
        return nullptr;
    return new ButtonAccessible(entry, QAccessible::PageTab, ButtonAccessible::Meaning::Selected,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

NavigationEntry::NavigationEntry(QWidget *parent)
    : QToolButton(parent) {
    // The static makes the installation happen once per process, however many entries are built.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
    setProperty("role", QStringLiteral("navEntry"));
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIconSize(QSize(20, 20));
    connect(this, &QToolButton::toggled, this,
            [this] { ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Selected); });
}

} // namespace quolm::ui
