#include "common/WebsiteUrl.h"

#include <utility>

namespace quolm {

WebsiteUrl::WebsiteUrl(QUrl origin)
    : m_origin(std::move(origin)) {}

WebsiteUrl::Reading WebsiteUrl::read(const QString &text) const {
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return {};
    // QUrl has already lower-cased the scheme and the host.
    if (url.scheme() != m_origin.scheme() || url.host() != m_origin.host() || !url.userName().isEmpty() ||
        !url.password().isEmpty() || effectivePort(url) != effectivePort(m_origin))
        return {Verdict::OffWebsite, {}};
    // An empty "user:password@" is dropped, like the default port.
    url.setUserInfo(QString());
    if (url.port() == defaultPort(url.scheme()))
        url.setPort(-1);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return {Verdict::OnWebsite, url};
}

std::optional<QString> WebsiteUrl::normalised(const QString &text) const {
    const Reading reading = read(text);
    if (reading.verdict != Verdict::OnWebsite)
        return std::nullopt;
    return WebsiteUrl::text(reading.url);
}

QString WebsiteUrl::text(const QUrl &url) {
    return url.toString(QUrl::FullyEncoded);
}

int WebsiteUrl::defaultPort(const QString &scheme) {
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

int WebsiteUrl::effectivePort(const QUrl &url) {
    return url.port(defaultPort(url.scheme()));
}

} // namespace quolm
