#pragma once

#include <QAccessibleWidget>

namespace quolm::ui {

class ProgressBar;

// What assistive technology sees of a ProgressBar: a progress bar whose
// value, 0–100, it reads but cannot set.
class ProgressBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(ProgressBar *bar);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    ProgressBar *bar() const;
};

} // namespace quolm::ui
