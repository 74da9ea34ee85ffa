#include "ui/widgets/ProgressBarAccessible.h"

#include "ui/widgets/ProgressBar.h"

#include <QLocale>

namespace quolm::ui {

ProgressBarAccessible::ProgressBarAccessible(ProgressBar *bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

ProgressBar *ProgressBarAccessible::bar() const {
    return static_cast<ProgressBar *>(widget());
}

void *ProgressBarAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ProgressBarAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return bar()->locale().toString(bar()->value(), 'f', 0) + QLatin1Char('%');
    return QAccessibleWidget::text(t);
}

QVariant ProgressBarAccessible::currentValue() const {
    return bar()->value();
}

void ProgressBarAccessible::setCurrentValue(const QVariant &) {
    // Progress is reported by the application, never set by the person.
}

QVariant ProgressBarAccessible::maximumValue() const {
    return 100.0;
}

QVariant ProgressBarAccessible::minimumValue() const {
    return 0.0;
}

QVariant ProgressBarAccessible::minimumStepSize() const {
    return 0.0;
}

} // namespace quolm::ui
