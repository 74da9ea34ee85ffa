#include "ui/signin/SignInErrorText.h"

#include "ui/i18n/CurrentLanguage.h"

#include <QStringList>

namespace quolm::ui {

QString SignInErrorText::text(const CurrentLanguage &language, const QString &code) {
    // "Failed to fetch" and "NetworkError" are what a browser's fetch reports
    // when the request never reached the server.
    static const QStringList network{QStringLiteral("Failed to fetch"), QStringLiteral("NetworkError"),
                                     QStringLiteral("NETWORK_ERROR"),
                                     QStringLiteral("AUTH_METHODS_UNAVAILABLE")};
    static const QStringList expired{QStringLiteral("SESSION_EXPIRED"), QStringLiteral("DEVICE_AUTH_EXPIRED"),
                                     QStringLiteral("AUTH_FLOW_EXPIRED")};
    if (network.contains(code))
        return language.translate(QStringLiteral("login.networkUnavailable"));
    if (code == QLatin1String("AUTH_PROVIDER_NOT_READY"))
        return language.translate(QStringLiteral("login.providerNotReady"));
    if (expired.contains(code))
        return language.translate(QStringLiteral("login.sessionExpired"));
    return language.translate(QStringLiteral("login.failed"), {{QStringLiteral("code"), code}});
}

} // namespace quolm::ui
