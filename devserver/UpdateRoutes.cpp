#include "UpdateRoutes.h"

#include "UpdateRelease.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QtDebug>

#include <exception>
#include <memory>

namespace quolm::devserver {

namespace {

const QString artifactsPath = QStringLiteral("/updates/artifacts/");

QHttpServerResponse noUpdate() {
    return QHttpServerResponse(RouteGroup::StatusCode::NoContent);
}

} // namespace

UpdateRoutes::UpdateRoutes(const UpdateRelease &release, std::function<QUrl()> origin)
    : m_release(release)
    , m_origin(std::move(origin)) {}

QString UpdateRoutes::checkPath(const QString &target, const QString &arch, const QString &currentVersion) {
    return QStringLiteral("/api/v1/desktop/updates/raruri/%1/%2/%3").arg(target, arch, currentVersion);
}

void UpdateRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/desktop/updates/raruri/<arg>/<arg>/<arg>"), Method::Get,
                 [this](const QString &, const QString &, const QString &currentVersion,
                        const QHttpServerRequest &request) {
                     return guarded([this, currentVersion](const QHttpServerRequest &) {
                         return check(currentVersion);
                     })(request);
                 });
    server.route(
        artifactsPath + QStringLiteral("<arg>"), Method::Get,
        [this](const QString &file, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            // Streaming writes through the responder, outside guarded():
            // catch here so nothing reaches the event loop.
            try {
                sendArtifact(file, std::move(responder));
            } catch (const std::exception &fault) {
                qWarning().noquote() << "quolm-devserver:" << request.url().path()
                                     << "failed:" << fault.what();
            } catch (...) {
                qWarning().noquote() << "quolm-devserver:" << request.url().path() << "failed";
            }
        });
}

QHttpServerResponse UpdateRoutes::check(const QString &currentVersion) const {
    const std::optional<updater::SemanticVersion> current =
        updater::SemanticVersion::tryParse(currentVersion);
    if (!current)
        return error(QStringLiteral("INVALID_VERSION"), StatusCode::BadRequest,
                     QStringLiteral("the current version must be a version such as 0.4.3 or 1.0.0-rc.1"));
    if (!m_release.configured() || m_release.mode() == UpdateRelease::Mode::None)
        return noUpdate();
    if (*current >= m_release.offeredVersion())
        return noUpdate();
    return json(record());
}

QJsonObject UpdateRoutes::record() const {
    using Mode = UpdateRelease::Mode;
    const Mode mode = m_release.mode();
    const QString encodedName = QString::fromLatin1(QUrl::toPercentEncoding(m_release.archiveName()));

    QUrl url = m_origin();
    // Nothing listens there; https, so that the client's URL rule lets it
    // try and the failure is the download's.
    if (mode == Mode::UnreachableUrl) {
        url.setScheme(QStringLiteral("https"));
        url.setPort(unreachablePort);
    }
    url.setPath(artifactsPath + encodedName, QUrl::TolerantMode);

    QByteArray signature = m_release.signature();
    if (mode == Mode::OtherKey)
        signature = m_release.otherKeySignature();
    else if (mode == Mode::TruncatedSignature)
        signature.truncate(signature.size() / 2);

    // The record keeps its shape without the platform asked for: another
    // platform is offered instead, so a client that takes whatever entry it
    // finds is caught.
    QString platform = m_release.platform();
    if (mode == Mode::NoPlatform)
        platform = platform.startsWith(QLatin1String("windows-")) ? QStringLiteral("linux-x86_64")
                                                                  : QStringLiteral("windows-x86_64");

    return {
        {QStringLiteral("version"), m_release.offeredVersion().toString()},
        {QStringLiteral("notes"), m_release.notes()},
        {QStringLiteral("pub_date"), m_release.publishedAt().toString(Qt::ISODate)},
        {QStringLiteral("platforms"),
         QJsonObject{{platform, QJsonObject{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                                            {QStringLiteral("signature"), QString::fromUtf8(signature)}}}}},
    };
}

void UpdateRoutes::sendArtifact(const QString &file, QHttpServerResponder &&responder) const {
    // Only the release's own archive is served; the requested name never
    // becomes a path.
    if (!m_release.configured() || file != m_release.archiveName()) {
        error(QStringLiteral("NOT_FOUND"), StatusCode::NotFound).write(std::move(responder));
        return;
    }
    auto archive = std::make_unique<QFile>(m_release.archivePath());
    if (!archive->open(QIODevice::ReadOnly)) {
        error(QStringLiteral("ARTIFACT_UNREADABLE"), StatusCode::InternalServerError, archive->errorString())
            .write(std::move(responder));
        return;
    }
    // The responder takes the file over and streams it; a file's size is
    // known, so the answer carries Content-Length.
    responder.write(archive.release(), QByteArrayLiteral("application/gzip"));
}

} // namespace quolm::devserver
