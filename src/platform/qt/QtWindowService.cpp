/*
 * Builds, finds and controls top-level Qt widgets by label, translating between Qt's
 * device-independent coordinates and device pixels. Windows enter the label map through create()
 * or adopt(), and the operations on a window then go through require(), which throws a Failure for
 * a label with no live window. Positions pass through the screen helpers, so callers deal in
 * device pixels or desktop-wide logical positions and never in Qt's per-screen coordinates. Only
 * windows from create() are owned and deleted here.
 */
#include "platform/qt/QtWindowService.h"

#include "common/Failure.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWindow>

#include <chrono>
#include <cmath>

namespace quolm::platform {
namespace {

// The minimum size a resizable window returns to; kept on the widget because
// a fixed size overwrites its own minimum.
constexpr char minimumSizeProperty[] = "quolmMinimumSize";

// Qt keeps a screen's top-left corner at the same coordinates in device
// pixels and in its own device-independent pixels, and scales only from there.
QPoint toPhysical(QPoint logical, const QScreen &screen) {
    // On a screen starting at x = 1920 with ratio 1.5, logical x 2020 lies 100 units in and
    // becomes 1920 + 150 = 2070.
    const QPoint origin = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    return origin +
           QPoint(qRound((logical.x() - origin.x()) * ratio), qRound((logical.y() - origin.y()) * ratio));
}

QRect physicalGeometry(const QScreen &screen) {
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    // Only the size is scaled, the corner being shared: 1280x720 at ratio 1.5 covers 1920x1080
    // device pixels.
    return {geometry.topLeft(), QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio))};
}

// Returns null for a point on no screen, such as one left over from an unplugged monitor; callers
// need a fallback.
QScreen *screenAtPhysical(QPoint position) {
    for (QScreen *screen : QGuiApplication::screens()) {
        if (physicalGeometry(*screen).contains(position))
            return screen;
    }
    return nullptr;
}

// Changing a window flag makes Qt build a new native window, which starts
// hidden; the window keeps its place and visibility across that.
void setWindowFlag(QWidget &window, Qt::WindowType flag, bool on) {
    // An unchanged flag must return early, or each repeated call would rebuild the window.
    if (window.windowFlags().testFlag(flag) == on)
        return;
    // Read before the flag changes, because setting it hides the window and isVisible() would then
    // be false.
    const QPoint position = window.pos();
    const QSize size = window.size();
    const bool visible = window.isVisible();
    window.setWindowFlag(flag, on);
    window.move(position);
    window.resize(size);
    if (visible)
        window.show();
}

} // namespace

QtWindowService::QtWindowService(WindowBuilder build)
    : m_build(std::move(build)) {}

// A QPointer turns null when its widget is destroyed elsewhere, so such a window is not deleted
// twice. Adopted windows are not in m_created and stay with their owner.
QtWindowService::~QtWindowService() {
    for (const QPointer<QWidget> &window : std::as_const(m_created))
        delete window.data();
}

void QtWindowService::adopt(const QString &label, QWidget &window) {
    m_windows.insert(label, &window);
}

QWidget *QtWindowService::window(const QString &label) const {
    // An unknown label yields a default value, hence null, which exists() and require() both rely
    // on.
    return m_windows.value(label).data();
}

bool QtWindowService::exists(const QString &label) const {
    return window(label) != nullptr;
}

QWidget &QtWindowService::require(const QString &label) const {
    QWidget *found = window(label);
    if (!found)
        throw Failure(QStringLiteral("window not found: %1").arg(label));
    return *found;
}

QCoro::Task<> QtWindowService::create(WindowAttributes attributes) {
    // Checked before building, so a duplicate label costs no widget and leaves the existing entry
    // alone.
    if (exists(attributes.label))
        throw Failure(QStringLiteral("a window labelled `%1` already exists").arg(attributes.label));
    QWidget *window = m_build(attributes);
    if (!window)
        throw Failure(QStringLiteral("window `%1` could not be created").arg(attributes.label));

    Qt::WindowFlags flags = Qt::Window;
    if (!attributes.inTaskbar)
        flags = Qt::Tool;
    if (!attributes.decorations)
        flags |= Qt::FramelessWindowHint;
    if (!attributes.shadow)
        flags |= Qt::NoDropShadowWindowHint;
    if (attributes.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Flags and translucency are set before the native window exists, so
    // nothing is built twice.
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_TranslucentBackground, attributes.transparent);
    // Takes effect at whichever show() comes first, here or through show() later.
    window->setAttribute(Qt::WA_ShowWithoutActivating, !attributes.focused);
    window->setWindowTitle(attributes.title);
    // Stored before setFixedSize() below replaces the widget's minimum; setResizable(true) reads
    // it back.
    window->setProperty(minimumSizeProperty, attributes.minimumSize);
    window->setMinimumSize(attributes.minimumSize);
    window->resize(attributes.size);
    if (!attributes.resizable)
        window->setFixedSize(attributes.size);

    // Registered before the suspension below, so the label already resolves while the caller is
    // still waiting.
    m_windows.insert(attributes.label, window);
    m_created.append(window);
    if (attributes.visible)
        window->show();

    // Creation completes on a later turn of the event loop, as the desktop
    // shell's does: the new window's UI layer gets to start before anyone
    // places or shows it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void QtWindowService::show(const QString &label) {
    require(label).show();
}

void QtWindowService::hide(const QString &label) {
    require(label).hide();
}

void QtWindowService::minimise(const QString &label) {
    QWidget &window = require(label);
    // Only the minimised bit is touched, here and in unminimise(), so a maximised window comes
    // back maximised.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
}

void QtWindowService::unminimise(const QString &label) {
    QWidget &window = require(label);
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

void QtWindowService::focus(const QString &label) {
    QWidget &window = require(label);
    window.raise();
    window.activateWindow();
}

void QtWindowService::setLogicalPosition(const QString &label, QPointF position) {
    QWidget &window = require(label);
    // A logical position belongs to the monitor whose scaled-down area holds
    // it; that monitor's scale turns it into device pixels.
    qreal ratio = window.screen() ? window.screen()->devicePixelRatio() : 1.0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect physical = physicalGeometry(*screen);
        const qreal scale = screen->devicePixelRatio();
        // Dividing the whole rectangle, corner included, gives desktop-wide logical coordinates,
        // unlike Qt's. A monitor at x = 1920, 2560 wide with scale 2, spans 960 to 2240; position
        // 2000 falls inside and becomes device pixel 4000, which setPhysicalPosition() turns into
        // Qt's 1920 + 2080 / 2 = 2960.
        const QRectF logical(physical.x() / scale, physical.y() / scale, physical.width() / scale,
                             physical.height() / scale);
        if (logical.contains(position)) {
            ratio = scale;
            break;
        }
    }
    setPhysicalPosition(label, QPoint(qRound(position.x() * ratio), qRound(position.y() * ratio)));
}

void QtWindowService::setPhysicalPosition(const QString &label, QPoint position) {
    QWidget &window = require(label);
    // The target screen's scale counts, not that of the screen the window is leaving.
    QScreen *screen = screenAtPhysical(position);
    if (!screen)
        screen = window.screen();
    if (!screen) {
        window.move(position);
        return;
    }
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    // The inverse of toPhysical(): device x 2070 on a screen at 1920 with ratio 1.5 gives 1920 +
    // 150 / 1.5 = 2020.
    window.move(origin + QPoint(qRound((position.x() - origin.x()) / ratio),
                                qRound((position.y() - origin.y()) / ratio)));
}

QPoint QtWindowService::outerPosition(const QString &label) const {
    const QWidget &window = require(label);
    // The frame's corner, decorations included, is also what move() places, so a position read
    // here can be handed to setPhysicalPosition().
    const QPoint position = window.frameGeometry().topLeft();
    return window.screen() ? toPhysical(position, *window.screen()) : position;
}

double QtWindowService::scaleFactor(const QString &label) const {
    return require(label).devicePixelRatioF();
}

std::optional<Monitor> QtWindowService::currentMonitor(const QString &label) const {
    const QWidget &window = require(label);
    const QScreen *screen = window.screen();
    if (!screen)
        return std::nullopt;
    const QRect physical = physicalGeometry(*screen);
    return Monitor{physical.topLeft(), physical.size(), screen->devicePixelRatio()};
}

void QtWindowService::setFocusable(const QString &label, bool focusable) {
    // Qt's flag states the opposite, hence the negation. A real change rebuilds the native window
    // through the helper.
    setWindowFlag(require(label), Qt::WindowDoesNotAcceptFocus, !focusable);
}

void QtWindowService::setResizable(const QString &label, bool resizable) {
    QWidget &window = require(label);
    if (!resizable) {
        // Freezes the current size, not the one the window was created with.
        window.setFixedSize(window.size());
        return;
    }
    const QVariant minimum = window.property(minimumSizeProperty);
    // A window that did not come from create() may lack the property and then gets no minimum.
    window.setMinimumSize(minimum.isValid() ? minimum.toSize() : QSize(0, 0));
    // setFixedSize() had pinned the maximum as well; without lifting it the window still could not
    // grow.
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void QtWindowService::setIgnoreMouseEvents(const QString &label, bool ignore) {
    setWindowFlag(require(label), Qt::WindowTransparentForInput, ignore);
}

void QtWindowService::startDragging(const QString &label) {
    QWidget &window = require(label);
    QWindow *handle = window.windowHandle();
    // The handle is null until the native window exists, and startSystemMove() returns false where
    // the platform cannot start a move.
    if (!handle || !handle->startSystemMove())
        throw Failure(QStringLiteral("window `%1` cannot be dragged here").arg(label));
}

} // namespace quolm::platform
