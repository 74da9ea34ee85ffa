#include "ui/net/ApiBase.h"

#include "common/Failure.h"

namespace quolm::ui {
namespace {

[[noreturn]] void refuse(const char *code) {
    throw Failure(QString::fromLatin1(code));
}

} // namespace

ApiBase::ApiBase(QString origin, bool secure, bool loopback)
    : m_origin(std::move(origin))
    , m_secure(secure)
    , m_loopback(loopback) {}

ApiBase ApiBase::resolve(const QString &configured, const QString &developmentDefault) {
    const QString text = (configured.isEmpty() ? developmentDefault : configured).trimmed();

    const QUrl url(text, QUrl::StrictMode);
    const bool webScheme = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (text.isEmpty() || !url.isValid() || url.isRelative() || (webScheme && url.host().isEmpty()))
        refuse("INVALID_CORE_API_URL");
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        refuse("CORE_API_CREDENTIALS_NOT_ALLOWED");
    if (url.hasQuery() || url.hasFragment())
        refuse("CORE_API_QUERY_NOT_ALLOWED");
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        refuse("CORE_API_PATH_NOT_ALLOWED");

    const bool loopback =
        url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    const bool secure = url.scheme() == QLatin1String("https");
    if (!secure && !(loopback && url.scheme() == QLatin1String("http")))
        refuse("CORE_API_HTTPS_REQUIRED");

    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    if (url.port() != (secure ? 443 : 80))
        origin.setPort(url.port());
    return ApiBase(origin.toString(QUrl::FullyEncoded), secure, loopback);
}

QString ApiBase::socketOrigin() const {
    const qsizetype schemeEnd = m_origin.indexOf(QLatin1Char(':'));
    return (m_secure ? QStringLiteral("wss") : QStringLiteral("ws")) + m_origin.mid(schemeEnd);
}

QUrl ApiBase::url(const QString &path) const {
    return QUrl(m_origin + path);
}

} // namespace quolm::ui
