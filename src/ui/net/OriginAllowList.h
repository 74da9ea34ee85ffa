#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quolm::ui {

class ApiBase;

// The places the UI layer may connect to, and nothing else: the core API
// (requests and its live-update socket), the voice web host (its caption
// socket only) and the audio kit's service hosts (https and wss). Every
// request and socket of the UI layer passes this check before a connection
// opens, redirects included.
class OriginAllowList {
public:
    OriginAllowList(const ApiBase &apiBase, const QUrl &voiceOrigin, const QStringList &audioKitHosts);

    bool allowsRequest(const QUrl &url) const;
    bool allowsSocket(const QUrl &url) const;

    // Same scheme, host and port, a default port written out or not.
    static bool sameOrigin(const QUrl &first, const QUrl &second);

private:
    struct Source {
        QString scheme;
        QString host;
        int port = -1;
        // Admits every sub-domain of host, not host itself.
        bool subdomains = false;

        bool admits(const QUrl &url) const;
    };

    void addAudioKitHost(const QString &entry);

    QList<Source> m_requestSources;
    QList<Source> m_socketSources;
};

} // namespace quolm::ui
