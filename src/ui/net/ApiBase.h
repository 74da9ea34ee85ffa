#pragma once

#include <QString>
#include <QUrl>

namespace quolm::ui {

// The validated origin of the core API: scheme, host and port only. It is
// fixed when the UI layer starts; every REST call and the live-update socket
// derive their address from it.
class ApiBase {
public:
    // Validates the configured base (the development default when it is
    // empty) and raises the first rule it breaks: "INVALID_CORE_API_URL",
    // "CORE_API_CREDENTIALS_NOT_ALLOWED", "CORE_API_QUERY_NOT_ALLOWED",
    // "CORE_API_PATH_NOT_ALLOWED", "CORE_API_HTTPS_REQUIRED".
    static ApiBase resolve(const QString &configured, const QString &developmentDefault);

    // "https://api.example.com", without a trailing slash.
    const QString &origin() const { return m_origin; }
    // The origin with "wss:" for an https base and "ws:" otherwise.
    QString socketOrigin() const;
    // A loopback base (127.0.0.1 or localhost) may use plain http and puts
    // the session into its development profile.
    bool isLoopback() const { return m_loopback; }

    // The origin followed by the path, which begins with "/".
    QUrl url(const QString &path) const;

private:
    ApiBase(QString origin, bool secure, bool loopback);

    QString m_origin;
    bool m_secure = false;
    bool m_loopback = false;
};

} // namespace quolm::ui
