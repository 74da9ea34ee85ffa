/*
 * Keeps a label's kind in a dynamic property that mark() writes and kindOf() reads back. The
 * accessible factory and announce() both decide by kindOf(), so a label that was never marked gets
 * no live interface here and is not announced.
 */
#include "ui/widgets/LiveRegion.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/LiveRegionAccessible.h"
#include "ui/widgets/MeasuredLabel.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QLabel>

namespace quolm::ui {
namespace {

constexpr const char *kindProperty = "liveRegion";

// Labels that are no live region keep the interface Qt gives every label.
QAccessibleInterface *accessibleFor(MeasuredLabel *label) {
    // This tests whether the optional holds a kind, not the kind itself, so Status counts although
    // its value is 0.
    return LiveRegion::kindOf(label) ? new LiveRegionAccessible(label) : nullptr;
}

} // namespace

void LiveRegion::mark(QLabel *label, Kind kind) {
    installAccessibleFactory<MeasuredLabel, &accessibleFor>();
    const bool alert = kind == Kind::Alert;
    label->setProperty(kindProperty, alert ? QStringLiteral("alert") : QStringLiteral("status"));
    Theme::setStyleProperty(label, "role", alert ? QStringLiteral("alert") : QStringLiteral("status"));
}

std::optional<LiveRegion::Kind> LiveRegion::kindOf(const QObject *label) {
    const QString kind = label->property(kindProperty).toString();
    if (kind == QLatin1String("alert"))
        return Kind::Alert;
    if (kind == QLatin1String("status"))
        return Kind::Status;
    return std::nullopt;
}

void LiveRegion::announce(QLabel *label) {
    // An empty alert has nothing to read out, and no event is built while accessibility is
    // inactive.
    if (kindOf(label) != Kind::Alert || label->text().isEmpty() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace quolm::ui
