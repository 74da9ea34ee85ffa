#pragma once

#include <QObject>

#include <functional>

namespace quolm::host {

class BackgroundState;
class HostWindow;

// One handler for the close and destroy events of every Host window. Closing
// the main window hides it while background running is on and otherwise lets
// it close; the main window's destruction ends the process with status 0.
class WindowEventHandler final : public QObject {
    Q_OBJECT
public:
    using ExitProcess = std::function<void(int status)>;
    using TrayAvailable = std::function<bool()>;

    WindowEventHandler(const BackgroundState &background, TrayAvailable trayAvailable,
                       ExitProcess exitProcess, QObject *parent = nullptr);

    void watch(HostWindow &window);
    // Runs when the system asks to close an overlay window: the close is
    // refused and the overlay hidden instead, whatever background running says.
    void setOverlayCloseHandler(std::function<void()> hideOverlay) { m_hideOverlay = std::move(hideOverlay); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendToBackground(HostWindow &window);

    const BackgroundState &m_background;
    TrayAvailable m_trayAvailable;
    ExitProcess m_exitProcess;
    std::function<void()> m_hideOverlay;
};

} // namespace quolm::host
