/*
 * Gives a live label its role and its name, both worked out when asked.
 */
#include "ui/widgets/LiveRegionAccessible.h"

#include "ui/widgets/LiveRegion.h"

#include <QLabel>

namespace quolm::ui {

LiveRegionAccessible::LiveRegionAccessible(QLabel *label)
    : QAccessibleWidget(label, QAccessible::StatusBar) {}

QAccessible::Role LiveRegionAccessible::role() const {
    // The kind is read anew on each call, so a later mark() with another kind changes the role
    // without a new interface.
    return LiveRegion::kindOf(widget()) == LiveRegion::Kind::Alert ? QAccessible::AlertMessage
                                                                   : QAccessible::StatusBar;
}

QString LiveRegionAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const QLabel *>(widget())->text();
    return QAccessibleWidget::text(t);
}

} // namespace quolm::ui
