/*
 * Builds the update check address from a template and decides which addresses may be contacted.
 * checkUrl fills the placeholders, parses the result strictly and passes it to requireAllowed,
 * which turns a refusal by isAllowed into a Failure. isAllowed accepts https with a host and
 * otherwise falls back to a comparison with the development origin.
 */
#include "native/updater/UpdateEndpoint.h"

#include "common/Failure.h"

#include <QHostAddress>
#include <QSysInfo>

namespace quolm::updater {

namespace {

QString encoded(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only literal addresses parse here and no name is looked up, so a host name other than
    // localhost gives a null address and does not count as loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isDevelopmentOrigin(const QUrl &url, const QUrl &origin) {
    if (!origin.isValid() || origin.scheme() != QLatin1String("http") || !isLoopbackHost(origin.host()))
        return false;
    return url.scheme() == QLatin1String("http") && url.userInfo().isEmpty() &&
           url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && url.port(80) == origin.port(80);
}

} // namespace

QUrl UpdateEndpoint::checkUrl(const QString &target, const QString &arch,
                              const QString &currentVersion) const {
    QString text = m_template;
    // Encoding turns a slash into %2F and a brace into %7B, so a value can neither add a path
    // segment nor form a placeholder for the next replacement.
    text.replace(QLatin1String("{{target}}"), encoded(target));
    text.replace(QLatin1String("{{arch}}"), encoded(arch));
    text.replace(QLatin1String("{{current_version}}"), encoded(currentVersion));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw Failure(QStringLiteral("UPDATE_ENDPOINT_INVALID"));
    requireAllowed(url, m_developmentOrigin);
    return url;
}

QString UpdateEndpoint::currentTarget() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QStringLiteral("linux");
#endif
}

QString UpdateEndpoint::currentArch() {
    // This is the architecture the program was built for, so a 32-bit build keeps answering i686
    // on a 64-bit system.
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("i686");
    return arch;
}

bool UpdateEndpoint::isLoopbackOrigin(const QUrl &origin) {
    return origin.isValid() && !origin.host().isEmpty() && isLoopbackHost(origin.host());
}

bool UpdateEndpoint::isAllowed(const QUrl &url, const QUrl &developmentOrigin) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return isDevelopmentOrigin(url, developmentOrigin);
}

void UpdateEndpoint::requireAllowed(const QUrl &url, const QUrl &developmentOrigin) {
    if (!isAllowed(url, developmentOrigin))
        throw Failure(QStringLiteral("UPDATE_HTTPS_REQUIRED"));
}

} // namespace quolm::updater
