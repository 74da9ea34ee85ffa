#pragma once

#include <QString>
#include <QUrl>

namespace quolm::updater {

// The update check address: the configured template with {{target}},
// {{arch}} and {{current_version}} filled in. Every address the updater
// contacts (the check and the installer download) must use https; the one
// exception is the loopback origin of the development stand-in services, and
// only that exact origin.
class UpdateEndpoint {
public:
    // developmentOrigin: the configured loopback origin such as
    // "http://127.0.0.1:8787"; an origin that is not loopback admits nothing.
    UpdateEndpoint(QString urlTemplate, QUrl developmentOrigin)
        : m_template(std::move(urlTemplate))
        , m_developmentOrigin(std::move(developmentOrigin)) {}

    // Each value is percent-encoded into its place. Throws
    // "UPDATE_ENDPOINT_INVALID" when the result is no absolute URL and
    // "UPDATE_HTTPS_REQUIRED" when it breaks the https rule.
    QUrl checkUrl(const QString &target, const QString &arch, const QString &currentVersion) const;

    // The running build's operating system ("linux", "windows", "darwin")
    // and processor architecture ("x86_64", "aarch64", "i686", ...).
    static QString currentTarget();
    static QString currentArch();

    // Whether origin's host is the loopback interface ("localhost",
    // 127.0.0.0/8, ::1), whatever its scheme and port.
    static bool isLoopbackOrigin(const QUrl &origin);

    // Whether url may be contacted: https with a host, or exactly the
    // loopback development origin over http.
    static bool isAllowed(const QUrl &url, const QUrl &developmentOrigin);
    // Throws "UPDATE_HTTPS_REQUIRED" unless isAllowed().
    static void requireAllowed(const QUrl &url, const QUrl &developmentOrigin);

private:
    QString m_template;
    QUrl m_developmentOrigin;
};

} // namespace quolm::updater
