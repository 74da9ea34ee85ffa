#pragma once

#include <QAccessibleWidget>

class QLabel;

namespace quolm::ui {

// What assistive technology sees of a LiveRegion line: an alert or a status
// bar (the role a live status region has), named by its text.
class LiveRegionAccessible final : public QAccessibleWidget {
public:
    explicit LiveRegionAccessible(QLabel *label);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
};

} // namespace quolm::ui
