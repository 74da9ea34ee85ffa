#include "ui/shell/NavigationList.h"

#include "ui/shell/NavigationEntry.h"
#include "ui/widgets/AccessibleFactory.h"

#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(NavigationList *list) {
    return new QAccessibleWidget(list, QAccessible::PageTabList);
}

} // namespace

NavigationList::NavigationList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    installAccessibleFactory<NavigationList, &accessibleFor>();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
}

void NavigationList::addEntry(NavigationEntry *entry) {
    m_layout->addWidget(entry);
}

} // namespace quolm::ui
