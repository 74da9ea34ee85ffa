#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace quolm::test {

// A real Secret Service (gnome-keyring-daemon, unlocked, no prompts) on the
// test's private session bus, with everything it keeps under a temporary
// home: the real user's keyrings are never touched. Run the test under
// dbus-run-session.
class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();

    // Starts the daemon and waits until it offers the Secret Service;
    // answers what went wrong, or an empty string.
    QString start();
    void stop();

    // The system environment with HOME and the XDG folders moved into the
    // temporary home: for the daemon, and for any child that must not reach
    // the real user's files.
    QProcessEnvironment environment() const { return m_environment; }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_daemon;
};

} // namespace quolm::test
