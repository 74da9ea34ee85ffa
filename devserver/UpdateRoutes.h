#pragma once

#include "RouteGroup.h"

#include <QHttpServerRequest>
#include <QUrl>

#include <functional>

QT_BEGIN_NAMESPACE
class QHttpServerResponder;
QT_END_NAMESPACE

namespace quolm::devserver {

class UpdateRelease;

// The desktop update service:
//   GET /api/v1/desktop/updates/raruri/<target>/<arch>/<current_version>
//     204 when there is nothing newer than current_version (or no release at
//     all), else 200 with the release record
//     {"version", "notes", "pub_date", "platforms": {"<platform>": {"url", "signature"}}};
//   GET /updates/artifacts/<file>
//     the release's archive, streamed from disk with its Content-Length.
// Only the release's own platform is offered, whatever target and arch ask
// for: refusing a record without a matching platform is the client's job.
class UpdateRoutes final : public RouteGroup {
public:
    // Where the unreachable-url mode points the download: the loopback
    // interface's port 1, where nothing listens.
    static constexpr quint16 unreachablePort = 1;

    // origin answers the server's own base URL once it listens: the download
    // address is built from it, never from the caller's Host header.
    UpdateRoutes(const UpdateRelease &release, std::function<QUrl()> origin);

    void registerRoutes(QHttpServer &server) override;

    static QString checkPath(const QString &target, const QString &arch, const QString &currentVersion);

private:
    QHttpServerResponse check(const QString &currentVersion) const;
    QJsonObject record() const;
    void sendArtifact(const QString &file, QHttpServerResponder &&responder) const;

    const UpdateRelease &m_release;
    std::function<QUrl()> m_origin;
};

} // namespace quolm::devserver
