#pragma once

#include "harness/DevServerProcess.h"
#include "harness/PrivateKeyring.h"
#include "harness/X11BenchDisplay.h"
#include "host/HostConfig.h"
#include "platform/PlatformServices.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QString>

namespace quolm::bench {

// The world a customer who signed in yesterday starts the client in: the
// stand-in services on the development port, the demo account's refresh
// token in a real Secret Service (gnome-keyring on this process's session
// bus, with a temporary home), background running switched on, and on an X
// display a notification area, so that a closed window goes to the tray.
// Nobody types: the stored token brings the session back. Run it under
// dbus-run-session.
//
// Every restore rotates the refresh token; the client writes the new one
// back to the keyring, and checkRotated() holds each run to it, since the
// next run starts from it.
class RestoredSession {
public:
    static constexpr quint16 servicesPort = 8787;

    RestoredSession();
    ~RestoredSession();
    RestoredSession(const RestoredSession &) = delete;
    RestoredSession &operator=(const RestoredSession &) = delete;

    void start(const QString &devserver);

    // The temporary home and its keyring, for the client and the floor.
    QProcessEnvironment environment() const { return m_env; }
    // The display the windows are on, or null when they are not on X11.
    test::X11BenchDisplay *display();
    // How the notification area is provided; empty off X11.
    const QString &tray() const { return m_tray; }

    QString storedToken();
    // The client run is over: the token it restored with must be replaced.
    void checkRotated(const QString &before, const QString &runName);

    // A GET of the services' /dev/ controls, as JSON.
    QJsonObject devGet(const QString &pathAndQuery);

private:
    QString signInForToken();
    void storeToken(const QString &token);
    void enableBackgroundRun();

    host::HostConfig m_config;
    test::PrivateKeyring m_keyring;
    QProcessEnvironment m_env;
    test::DevServerProcess m_services;
    QNetworkAccessManager m_network;
    // The client's own platform services: the refresh token goes through
    // the same credential store the client reads it with.
    platform::PlatformServices m_platform;
    test::X11BenchDisplay m_display;
    QString m_tray;
};

} // namespace quolm::bench
