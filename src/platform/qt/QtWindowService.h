#pragma once

#include "platform/WindowService.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quolm::platform {

// The window service over Qt's top-level widgets; it serves every desktop Qt
// runs on. Windows it creates are built by the Host (which loads their UI
// layer) and then shaped here; windows the Host created itself are adopted.
class QtWindowService final : public WindowService {
public:
    // Builds the top-level widget of a new window with its UI layer loaded.
    using WindowBuilder = std::function<QWidget *(const WindowAttributes &attributes)>;

    explicit QtWindowService(WindowBuilder build);
    ~QtWindowService() override;

    // Makes a window created elsewhere (the main window) known by its label.
    void adopt(const QString &label, QWidget &window);
    // The widget of a label, or null.
    QWidget *window(const QString &label) const;

    bool exists(const QString &label) const override;
    QCoro::Task<> create(WindowAttributes attributes) override;

    void show(const QString &label) override;
    void hide(const QString &label) override;
    void minimise(const QString &label) override;
    void unminimise(const QString &label) override;
    void focus(const QString &label) override;

    void setLogicalPosition(const QString &label, QPointF position) override;
    void setPhysicalPosition(const QString &label, QPoint position) override;
    QPoint outerPosition(const QString &label) const override;
    double scaleFactor(const QString &label) const override;
    std::optional<Monitor> currentMonitor(const QString &label) const override;

    void setFocusable(const QString &label, bool focusable) override;
    void setResizable(const QString &label, bool resizable) override;
    void setIgnoreMouseEvents(const QString &label, bool ignore) override;
    void startDragging(const QString &label) override;

private:
    QWidget &require(const QString &label) const;

    WindowBuilder m_build;
    QHash<QString, QPointer<QWidget>> m_windows;
    QList<QPointer<QWidget>> m_created;
};

} // namespace quolm::platform
