#include "host/HostConfig.h"

#include <quolm/BuildConfig.h>

#include <QStandardPaths>

namespace quolm::host {
namespace {

bool isOrigin(const QUrl &url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
           !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
           url.userInfo().isEmpty();
}

} // namespace

QString defaultNotificationSmokeFlagPath(const QString &identifier) {
#ifdef Q_OS_WIN
    Q_UNUSED(identifier);
    return QStringLiteral("D:\\QuolmRaruriDesktop\\.local\\notification-smoke.flag");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           identifier + QStringLiteral("/notification-smoke.flag");
#endif
}

// The version a build reports. A test executable that plays the next release
// (the update end-to-end test installs it) links its own definition, which
// takes the place of this weak one; everything else in it is this build.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((weak)) const char *buildVersionOverride() {
    return nullptr;
}
#else
const char *buildVersionOverride() {
    return nullptr;
}
#endif

HostConfig HostConfig::fromBuild() {
    HostConfig config;
    config.productName = QString::fromUtf8(build::productName);
    const char *versionOverride = buildVersionOverride();
    config.version = QString::fromUtf8(versionOverride ? versionOverride : build::version);
    config.identifier = QString::fromUtf8(build::identifier);
    config.company = QString::fromUtf8(build::company);
    config.credentialService = QString::fromUtf8(build::credentialService);
    config.coreApiOrigin = QUrl(QString::fromUtf8(build::coreApiOrigin));
    config.stagingCoreApiOrigin = QUrl(QString::fromUtf8(build::stagingCoreApiOrigin));
    config.websiteOrigin = QUrl(QString::fromUtf8(build::websiteOrigin));
    config.voiceOrigin = QUrl(QString::fromUtf8(build::voiceOrigin));
    config.updateEndpointTemplate = QString::fromUtf8(build::updateEndpointTemplate);
    config.updatePublicKey = QString::fromUtf8(build::updatePublicKey);
    config.developmentUpdatePublicKey = QString::fromUtf8(build::developmentUpdatePublicKey);
    config.notificationSmokeFlagPath = defaultNotificationSmokeFlagPath(config.identifier);
    return config;
}

QString HostConfig::validationError() const {
    if (productName.isEmpty() || version.isEmpty() || identifier.isEmpty())
        return QStringLiteral("the application identity is incomplete");
    const std::pair<const char *, const QUrl *> origins[] = {
        {"core API", &coreApiOrigin},
        {"staging core API", &stagingCoreApiOrigin},
        {"website", &websiteOrigin},
        {"voice", &voiceOrigin},
    };
    for (const auto &[what, origin] : origins) {
        if (!isOrigin(*origin))
            return QStringLiteral("the %1 origin \"%2\" is not an http(s) origin")
                .arg(QLatin1String(what), origin->toString());
    }
    if (!updateEndpointTemplate.startsWith(coreApiOrigin.toString(QUrl::StripTrailingSlash) +
                                           QLatin1Char('/')))
        return QStringLiteral("the update endpoint is not on the core API host");
    if (updatePublicKey.isEmpty())
        return QStringLiteral("the update public key is missing");
    return {};
}

} // namespace quolm::host
