#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quolm::ui {

// What the UI layer reads from the build-time configuration. Runtime code
// takes this object, never the generated constants, so tests can point the
// UI layer at their own loopback servers.
struct ClientConfig {
    // As configured; may be empty, and is validated when the UI layer starts.
    QString coreApiBase;
    // The loopback origin taken when coreApiBase is empty.
    QString developmentCoreApiBase;
    QUrl stagingCoreApiOrigin;
    // The website: its store's product pages are the only links the price
    // list opens.
    QUrl websiteOrigin;
    // The voice web host, which also serves the caption socket.
    QUrl voiceOrigin;
    // The audio kit's service hosts: "host", "host:port" or "*.domain" (every
    // sub-domain of domain), reached over https and wss only.
    QStringList audioKitHosts;

    // The configuration this build was made with.
    static ClientConfig fromBuild();
};

} // namespace quolm::ui
