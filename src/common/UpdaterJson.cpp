#include "common/UpdaterJson.h"

#include <algorithm>

namespace quolm {
namespace {

const QString versionKey = QStringLiteral("version");
const QString currentVersionKey = QStringLiteral("currentVersion");
const QString dateKey = QStringLiteral("date");
const QString bodyKey = QStringLiteral("body");
const QString eventKey = QStringLiteral("event");
const QString contentLengthKey = QStringLiteral("contentLength");
const QString chunkLengthKey = QStringLiteral("chunkLength");
const QString startedKind = QStringLiteral("Started");
const QString progressKind = QStringLiteral("Progress");

} // namespace

QJsonObject UpdaterJson::encodeRelease(const UpdateHandle &handle) {
    QJsonObject record = encodeReleaseId(handle.id);
    record.insert(versionKey, handle.version);
    record.insert(currentVersionKey, handle.currentVersion);
    record.insert(dateKey, handle.date);
    record.insert(bodyKey, handle.body);
    return record;
}

std::optional<UpdateHandle> UpdaterJson::decodeRelease(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject record = value.toObject();
    const qint64 id = record.value(releaseIdKey).toInteger();
    if (id < 1)
        return std::nullopt;
    UpdateHandle handle;
    handle.id = static_cast<quint64>(id);
    handle.version = record.value(versionKey).toString();
    handle.currentVersion = record.value(currentVersionKey).toString();
    handle.date = record.value(dateKey).toString();
    handle.body = record.value(bodyKey).toString();
    return handle;
}

QJsonObject UpdaterJson::encodeReleaseId(quint64 id) {
    return {{releaseIdKey, static_cast<qint64>(id)}};
}

QJsonObject UpdaterJson::encodeDownloadEvent(quint64 id, const UpdateDownloadEvent &event) {
    QJsonObject payload = encodeReleaseId(id);
    if (event.kind == UpdateDownloadEvent::Kind::Started) {
        payload.insert(eventKey, startedKind);
        if (event.contentLength)
            payload.insert(contentLengthKey, static_cast<qint64>(*event.contentLength));
    } else {
        payload.insert(eventKey, progressKind);
        payload.insert(chunkLengthKey, static_cast<qint64>(event.chunkLength));
    }
    return payload;
}

std::optional<UpdateDownloadEvent> UpdaterJson::decodeDownloadEvent(quint64 id, const QJsonValue &payload) {
    const QJsonObject object = payload.toObject();
    if (object.value(releaseIdKey).toInteger() != static_cast<qint64>(id))
        return std::nullopt;
    const QString kind = object.value(eventKey).toString();
    UpdateDownloadEvent event;
    if (kind == startedKind) {
        event.kind = UpdateDownloadEvent::Kind::Started;
        const QJsonValue length = object.value(contentLengthKey);
        if (length.isDouble() && length.toInteger() >= 0)
            event.contentLength = static_cast<quint64>(length.toInteger());
        return event;
    }
    if (kind == progressKind) {
        event.kind = UpdateDownloadEvent::Kind::Progress;
        event.chunkLength =
            static_cast<quint64>(std::max<qint64>(0, object.value(chunkLengthKey).toInteger()));
        return event;
    }
    return std::nullopt;
}

} // namespace quolm
