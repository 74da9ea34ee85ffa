#pragma once

#include <QString>
#include <QUrl>

namespace quolm::host {

// Everything the Host reads from its build-time configuration. Runtime code
// takes this object, never the generated constants, so tests can point the
// Host at their own loopback servers.
struct HostConfig {
    QString productName;
    QString version;
    QString identifier;
    QString company;
    QString credentialService;

    QUrl coreApiOrigin;
    QUrl stagingCoreApiOrigin;
    QUrl websiteOrigin;
    QUrl voiceOrigin;
    QString updateEndpointTemplate;
    QString updatePublicKey;
    // The stand-in update service's key, which only a loopback core API
    // origin may trust.
    QString developmentUpdatePublicKey;

    // When this file exists at start-up a test notification is posted.
    QString notificationSmokeFlagPath;

    // The configuration this build was made with.
    static HostConfig fromBuild();

    // Answers what is wrong with the configuration, or an empty string.
    QString validationError() const;
};

// The version this executable reports instead of the configured one, or
// null. Only a test build of the next release defines its own.
const char *buildVersionOverride();

// Where the developer flag file that triggers the start-up notification test
// lives: the Windows edition's fixed path, and on Linux
// $XDG_DATA_HOME/com.ruruzovided.client/notification-smoke.flag.
QString defaultNotificationSmokeFlagPath(const QString &identifier);

} // namespace quolm::host
