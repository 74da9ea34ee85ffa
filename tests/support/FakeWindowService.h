#pragma once

#include "platform/WindowService.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace quolm::test {

// A window service without a desktop: windows are records whose monitor,
// scale and failures a test sets, and every call is logged in order.
class FakeWindowService final : public platform::WindowService {
public:
    struct Window {
        platform::WindowAttributes attributes;
        std::optional<platform::Monitor> monitor;
        double scale = 1.0;
        QPoint physicalPosition;
        std::optional<QPointF> logicalPosition; // the last one set
        bool visible = false;
        bool minimised = false;
        bool focusable = true;
        bool resizable = true;
        bool ignoresMouse = false;
    };

    // A window that exists from the start, like the main window.
    void addWindow(const QString &label, std::optional<platform::Monitor> monitor, bool visible = true);
    Window &window(const QString &label) { return m_windows[label]; }
    // The next call of that operation ("show", "setFocusable", "currentMonitor",
    // ...) on that label raises a Failure with this text.
    void failNext(const QString &operation, const QString &label, const QString &error);
    // Monitor and scale that new windows land on.
    void setDefaultMonitor(std::optional<platform::Monitor> monitor) { m_defaultMonitor = monitor; }

    mutable QStringList calls; // "show voice-controls", ...
    int created = 0;

    bool exists(const QString &label) const override { return m_windows.contains(label); }
    QCoro::Task<> create(platform::WindowAttributes attributes) override;
    void show(const QString &label) override;
    void hide(const QString &label) override;
    void minimise(const QString &label) override;
    void unminimise(const QString &label) override;
    void focus(const QString &label) override;
    void setLogicalPosition(const QString &label, QPointF position) override;
    void setPhysicalPosition(const QString &label, QPoint position) override;
    QPoint outerPosition(const QString &label) const override;
    double scaleFactor(const QString &label) const override;
    std::optional<platform::Monitor> currentMonitor(const QString &label) const override;
    void setFocusable(const QString &label, bool focusable) override;
    void setResizable(const QString &label, bool resizable) override;
    void setIgnoreMouseEvents(const QString &label, bool ignore) override;
    void startDragging(const QString &label) override;

private:
    Window &enter(const QString &operation, const QString &label) const;

    mutable QHash<QString, Window> m_windows;
    mutable QHash<QString, QString> m_failures; // "operation label" -> error
    std::optional<platform::Monitor> m_defaultMonitor = platform::Monitor{{0, 0}, {1920, 1080}, 1.0};
};

} // namespace quolm::test
