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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendToBackground(HostWindow &window);

    const BackgroundState &m_background;
    TrayAvailable m_trayAvailable;
    ExitProcess m_exitProcess;
};

} // namespace quolm::host
