#include "ui/net/OriginAllowList.h"

#include "ui/net/ApiBase.h"

#include <algorithm>

namespace quolm::ui {
namespace {

int defaultPort(const QString &scheme) {
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

QString socketScheme(const QString &scheme) {
    if (scheme == QLatin1String("https"))
        return QStringLiteral("wss");
    if (scheme == QLatin1String("http"))
        return QStringLiteral("ws");
    return {};
}

} // namespace

bool OriginAllowList::Source::admits(const QUrl &url) const {
    if (!url.isValid() || url.scheme() != scheme || url.port(defaultPort(scheme)) != port)
        return false;
    const QString urlHost = url.host();
    if (subdomains)
        return urlHost.endsWith(QLatin1Char('.') + host);
    return urlHost == host;
}

OriginAllowList::OriginAllowList(const ApiBase &apiBase, const QUrl &voiceOrigin,
                                 const QStringList &audioKitHosts) {
    const QUrl api(apiBase.origin());
    m_requestSources.append({api.scheme(), api.host(), api.port(defaultPort(api.scheme()))});
    const QUrl apiSocket(apiBase.socketOrigin());
    m_socketSources.append(
        {apiSocket.scheme(), apiSocket.host(), apiSocket.port(defaultPort(apiSocket.scheme()))});

    const QString voiceSocketScheme = socketScheme(voiceOrigin.scheme());
    if (voiceOrigin.isValid() && !voiceOrigin.host().isEmpty() && !voiceSocketScheme.isEmpty())
        m_socketSources.append(
            {voiceSocketScheme, voiceOrigin.host(), voiceOrigin.port(defaultPort(voiceSocketScheme))});

    for (const QString &entry : audioKitHosts)
        addAudioKitHost(entry);
}

void OriginAllowList::addAudioKitHost(const QString &entry) {
    QString hostAndPort = entry.trimmed();
    const bool subdomains = hostAndPort.startsWith(QLatin1String("*."));
    if (subdomains)
        hostAndPort = hostAndPort.mid(2);
    const QUrl parsed(QStringLiteral("https://") + hostAndPort, QUrl::StrictMode);
    // A malformed entry admits nothing rather than something unintended.
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.path().isEmpty() ||
        !parsed.userInfo().isEmpty())
        return;
    const int port = parsed.port(443);
    m_requestSources.append({QStringLiteral("https"), parsed.host(), port, subdomains});
    m_socketSources.append({QStringLiteral("wss"), parsed.host(), port, subdomains});
}

bool OriginAllowList::allowsRequest(const QUrl &url) const {
    return std::any_of(m_requestSources.cbegin(), m_requestSources.cend(),
                       [&](const Source &source) { return source.admits(url); });
}

bool OriginAllowList::sameOrigin(const QUrl &first, const QUrl &second) {
    return first.isValid() && second.isValid() && first.scheme() == second.scheme() &&
           first.host() == second.host() &&
           first.port(defaultPort(first.scheme())) == second.port(defaultPort(second.scheme()));
}

bool OriginAllowList::allowsSocket(const QUrl &url) const {
    return std::any_of(m_socketSources.cbegin(), m_socketSources.cend(),
                       [&](const Source &source) { return source.admits(url); });
}

} // namespace quolm::ui
