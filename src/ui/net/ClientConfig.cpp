#include "ui/net/ClientConfig.h"

#include <quolm/BuildConfig.h>

#include <QRegularExpression>

namespace quolm::ui {

ClientConfig ClientConfig::fromBuild() {
    ClientConfig config;
    config.coreApiBase = QString::fromUtf8(build::coreApiOrigin);
    config.developmentCoreApiBase = QString::fromUtf8(build::developmentOrigin);
    config.stagingCoreApiOrigin = QUrl(QString::fromUtf8(build::stagingCoreApiOrigin));
    config.websiteOrigin = QUrl(QString::fromUtf8(build::websiteOrigin));
    config.voiceOrigin = QUrl(QString::fromUtf8(build::voiceOrigin));
    // CMake hands a list over with ";" between the entries.
    config.audioKitHosts = QString::fromUtf8(build::audioKitHosts)
                               .split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
    return config;
}

} // namespace quolm::ui
