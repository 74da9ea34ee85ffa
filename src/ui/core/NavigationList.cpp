/*
 * Stacks navigation entries in a column and presents it to assistive technology as a tab list,
 * matching the tab role of the entries.
 */
#include "ui/core/NavigationList.h"

#include "ui/core/NavigationEntry.h"

#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(const QString &className, QObject *object) {
    auto *list = qobject_cast<NavigationList *>(object);
    if (!list || className != QLatin1String(NavigationList::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(list, QAccessible::PageTabList);
}

} // namespace

NavigationList::NavigationList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    // Installed once, with the first list; the comma expression only gives the static a value.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
}

// Entries appear in the order they are added, and the layout makes this widget their parent, so
// they are deleted with it.
void NavigationList::addEntry(NavigationEntry *entry) {
    m_layout->addWidget(entry);
}

} // namespace quolm::ui
