/*
 * Reports a label under the heading role, and names it by the label's own text only while no
 * accessible name is set on the widget.
 */
#include "ui/widgets/HeadingAccessible.h"

#include <QLabel>

namespace quolm::ui {

HeadingAccessible::HeadingAccessible(QLabel *label)
    : QAccessibleWidget(label, QAccessible::Heading) {}

QString HeadingAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<const QLabel *>(widget())->text();
    return QAccessibleWidget::text(t);
}

} // namespace quolm::ui
