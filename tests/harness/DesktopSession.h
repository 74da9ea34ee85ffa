#pragma once

#include "harness/DevServerProcess.h"
#include "harness/PrivateKeyring.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace quolm::test {

// The real client as a person runs it on the X server in $DISPLAY: its own
// keyring on the session bus, the stand-in services on the development port
// and the client's process and window, all kept away from the real user's
// home.
class DesktopSession final {
public:
    ~DesktopSession() { stop(); }

    // Starts the keyring, then the services binary on 127.0.0.1:port;
    // answers what went wrong, or an empty string.
    QString start(const QString &servicesBinary, quint16 port);
    // The client, the services, the keyring.
    void stop();

    // Starts the client binary and waits for its window "Quolm Raruri";
    // answers what went wrong, or an empty string.
    QString startClient(const QString &clientBinary);
    // Asks the window to close, as a window manager's close button does, and
    // waits for a clean exit; answers what went wrong, or an empty string.
    QString closeClient();

    QProcess &client() { return m_client; }
    // The client's window id, once it showed.
    const QString &window() const { return m_window; }
    // HOME and the XDG folders in the temporary home, the X11 platform.
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    PrivateKeyring m_keyring;
    QProcessEnvironment m_environment;
    DevServerProcess m_services;
    QProcess m_client;
    QString m_window;
};

} // namespace quolm::test
