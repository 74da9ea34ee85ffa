#pragma once

#include <QAccessibleWidget>

class QLabel;

namespace quolm::ui {

// What assistive technology sees of a Heading line: a heading named by its text.
class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QLabel *label);

    QString text(QAccessible::Text t) const override;
};

} // namespace quolm::ui
