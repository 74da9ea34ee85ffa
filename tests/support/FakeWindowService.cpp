/*
 * Keeps windows as in-memory records, so tests can read what the code under test did to them.
 * Operations on an existing window pass through enter(), which logs the call, raises a planned
 * failure and finds the record; setters then change that record and getters read it. create() logs
 * its call itself, while addWindow() stores a record without logging.
 */
#include "support/FakeWindowService.h"

#include "common/Failure.h"

#include <cmath>

namespace quolm::test {

void FakeWindowService::addWindow(const QString &label, std::optional<platform::Monitor> monitor,
                                  bool visible) {
    Window window;
    window.attributes.label = label;
    window.monitor = monitor;
    window.scale = monitor ? monitor->scaleFactor : 1.0;
    window.visible = visible;
    // Replaces the whole record if the label is already there, so flags such as minimised start
    // over.
    m_windows.insert(label, window);
}

void FakeWindowService::failNext(const QString &operation, const QString &label, const QString &error) {
    // The key has the form enter() builds: "show" on "main" becomes "show main". A second plan for
    // the same key replaces the first.
    m_failures.insert(operation + QLatin1Char(' ') + label, error);
}

// Const because queries use it too; the log, records and failures it touches are mutable. The call
// is logged before anything can throw, so failed calls appear in the log as well.
FakeWindowService::Window &FakeWindowService::enter(const QString &operation, const QString &label) const {
    const QString call = operation + QLatin1Char(' ') + label;
    calls << call;
    if (const auto failure = m_failures.constFind(call); failure != m_failures.constEnd()) {
        // The text is copied out before the erase destroys it. Erasing makes the failure strike
        // once: the same call then works again.
        const QString error = failure.value();
        m_failures.erase(failure);
        throw Failure(error);
    }
    // Must precede the lookup, since operator[] would insert a default record for an unknown
    // label.
    if (!m_windows.contains(label))
        throw Failure(QStringLiteral("window not found: %1").arg(label));
    return m_windows[label];
}

QCoro::Task<> FakeWindowService::create(platform::WindowAttributes attributes) {
    // Logged here because enter() would reject a label that has no record yet.
    calls << QStringLiteral("create ") + attributes.label;
    Window window;
    window.attributes = attributes;
    window.monitor = m_defaultMonitor;
    window.scale = m_defaultMonitor ? m_defaultMonitor->scaleFactor : 1.0;
    window.visible = attributes.visible;
    window.resizable = attributes.resizable;
    m_windows.insert(attributes.label, window);
    ++created;
    co_return;
}

void FakeWindowService::show(const QString &label) {
    enter(QStringLiteral("show"), label).visible = true;
}

void FakeWindowService::hide(const QString &label) {
    enter(QStringLiteral("hide"), label).visible = false;
}

void FakeWindowService::minimise(const QString &label) {
    enter(QStringLiteral("minimise"), label).minimised = true;
}

void FakeWindowService::unminimise(const QString &label) {
    enter(QStringLiteral("unminimise"), label).minimised = false;
}

void FakeWindowService::focus(const QString &label) {
    // There is no focus state to set; the call matters for its log entry, planned failure and
    // label check.
    enter(QStringLiteral("focus"), label);
}

void FakeWindowService::setLogicalPosition(const QString &label, QPointF position) {
    Window &window = enter(QStringLiteral("setLogicalPosition"), label);
    window.logicalPosition = position;
    // With scale 1.5, (10.5, 20) gives 15.75 and 30, stored as (16, 30).
    window.physicalPosition =
        QPoint(std::lround(position.x() * window.scale), std::lround(position.y() * window.scale));
}

void FakeWindowService::setPhysicalPosition(const QString &label, QPoint position) {
    Window &window = enter(QStringLiteral("setPhysicalPosition"), label);
    window.physicalPosition = position;
    // An empty value tells a test that the last move was a physical one.
    window.logicalPosition.reset();
}

QPoint FakeWindowService::outerPosition(const QString &label) const {
    return enter(QStringLiteral("outerPosition"), label).physicalPosition;
}

double FakeWindowService::scaleFactor(const QString &label) const {
    return enter(QStringLiteral("scaleFactor"), label).scale;
}

std::optional<platform::Monitor> FakeWindowService::currentMonitor(const QString &label) const {
    return enter(QStringLiteral("currentMonitor"), label).monitor;
}

void FakeWindowService::setFocusable(const QString &label, bool focusable) {
    enter(QStringLiteral("setFocusable"), label).focusable = focusable;
}

void FakeWindowService::setResizable(const QString &label, bool resizable) {
    enter(QStringLiteral("setResizable"), label).resizable = resizable;
}

void FakeWindowService::setIgnoreMouseEvents(const QString &label, bool ignore) {
    enter(QStringLiteral("setIgnoreMouseEvents"), label).ignoresMouse = ignore;
}

void FakeWindowService::startDragging(const QString &label) {
    enter(QStringLiteral("startDragging"), label);
}

} // namespace quolm::test
