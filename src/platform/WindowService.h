#pragma once

#include <QCoroTask>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <optional>

namespace quolm::platform {

// How a window looks and behaves when it is created.
struct WindowAttributes {
    QString label;
    QString title;
    // Handed to the window's UI layer before it starts; empty for none.
    QString overlayKind;
    QSize size;        // inner size, logical pixels
    QSize minimumSize; // logical pixels
    bool resizable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool alwaysOnTop = false;
    bool inTaskbar = true;
    bool visible = true;
    bool focused = true;
};

// A monitor in physical pixels.
struct Monitor {
    QPoint position;
    QSize size;
    double scaleFactor = 1.0;

    bool operator==(const Monitor &) const = default;
};

// The desktop's windows, known by label. Every operation on a label without a
// window, and every refusal of the window system, raises a Failure carrying
// the service's error text.
//
// "Logical" positions are physical pixels divided by the scale factor of the
// monitor they fall on; "physical" positions are device pixels.
class WindowService {
public:
    virtual ~WindowService() = default;

    virtual bool exists(const QString &label) const = 0;
    // Finishes once the window exists and its UI layer has started.
    virtual QCoro::Task<> create(WindowAttributes attributes) = 0;

    virtual void show(const QString &label) = 0;
    virtual void hide(const QString &label) = 0;
    virtual void minimise(const QString &label) = 0;
    virtual void unminimise(const QString &label) = 0;
    virtual void focus(const QString &label) = 0;

    virtual void setLogicalPosition(const QString &label, QPointF position) = 0;
    virtual void setPhysicalPosition(const QString &label, QPoint position) = 0;
    // Top-left corner of the window frame, physical pixels.
    virtual QPoint outerPosition(const QString &label) const = 0;
    virtual double scaleFactor(const QString &label) const = 0;
    // The monitor that holds the window; none when the desktop has none.
    virtual std::optional<Monitor> currentMonitor(const QString &label) const = 0;

    virtual void setFocusable(const QString &label, bool focusable) = 0;
    virtual void setResizable(const QString &label, bool resizable) = 0;
    virtual void setIgnoreMouseEvents(const QString &label, bool ignore) = 0;
    // Lets the user move the window with the pointer button that is down.
    virtual void startDragging(const QString &label) = 0;
};

} // namespace quolm::platform
