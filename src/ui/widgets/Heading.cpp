#include "ui/widgets/Heading.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/HeadingAccessible.h"
#include "ui/widgets/MeasuredLabel.h"

#include <QLabel>

namespace quolm::ui {
namespace {

constexpr const char *headingProperty = "accessibleHeading";

// Labels that are no heading keep the interface Qt (or a live region) gives them.
QAccessibleInterface *accessibleFor(MeasuredLabel *label) {
    return Heading::isMarked(label) ? new HeadingAccessible(label) : nullptr;
}

} // namespace

void Heading::mark(QLabel *label) {
    installAccessibleFactory<MeasuredLabel, &accessibleFor>();
    label->setProperty(headingProperty, true);
}

bool Heading::isMarked(const QObject *label) {
    return label->property(headingProperty).toBool();
}

} // namespace quolm::ui
