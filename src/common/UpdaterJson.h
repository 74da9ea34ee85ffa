#pragma once

#include "common/UpdateRelease.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm {

// The updater as it crosses the host channel: the names of its commands and
// of its progress event, and the JSON both ends write and read. The Host
// writes releases and download events, the main window reads them; the main
// window names the release in every later call with {rid}.
//
//   release         {rid, version, currentVersion, date, body}
//   release id      {rid}
//   download event  {rid, event: "Started", contentLength?}
//                   {rid, event: "Progress", chunkLength}
class UpdaterJson {
public:
    inline static const QString checkCommand = QStringLiteral("plugin:updater|check");
    inline static const QString downloadCommand = QStringLiteral("plugin:updater|download");
    inline static const QString installCommand = QStringLiteral("plugin:updater|install");
    inline static const QString closeCommand = QStringLiteral("plugin:updater|close");
    inline static const QString restartCommand = QStringLiteral("plugin:process|restart");
    inline static const QString progressEvent = QStringLiteral("plugin:updater|progress");
    // The key that names the release in every call and event.
    inline static const QString releaseIdKey = QStringLiteral("rid");

    static QJsonObject encodeRelease(const UpdateHandle &handle);
    // None unless the value is an object with a positive whole "rid"; texts
    // that are missing or not strings read as empty.
    static std::optional<UpdateHandle> decodeRelease(const QJsonValue &value);

    static QJsonObject encodeReleaseId(quint64 id);

    static QJsonObject encodeDownloadEvent(quint64 id, const UpdateDownloadEvent &event);
    // The payload as a download event of release `id`; none for another
    // release or a payload that is not one. A length that is missing, negative
    // or not a number reads as unknown (Started) or as nothing written
    // (Progress).
    static std::optional<UpdateDownloadEvent> decodeDownloadEvent(quint64 id, const QJsonValue &payload);
};

} // namespace quolm
