#include "ui/settings/HostUpdater.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {
namespace {

const QString rid = QStringLiteral("rid");

QJsonObject release(quint64 handle) {
    return {{rid, static_cast<qint64>(handle)}};
}

} // namespace

HostUpdater::HostUpdater(HostBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge) {}

QCoro::Task<std::optional<UpdateHandle>> HostUpdater::check() {
    auto checking = m_bridge.invoke(QStringLiteral("plugin:updater|check"));
    const QJsonValue answer = co_await std::move(checking);
    if (answer.isNull())
        co_return std::nullopt;
    const QJsonObject record = answer.toObject();
    const qint64 id = record.value(rid).toInteger();
    if (!answer.isObject() || id < 1)
        throw Failure(QStringLiteral("UPDATE_CHECK_FAILED"));
    UpdateHandle handle;
    handle.id = static_cast<quint64>(id);
    handle.version = record.value(QLatin1String("version")).toString();
    handle.currentVersion = record.value(QLatin1String("currentVersion")).toString();
    handle.date = record.value(QLatin1String("date")).toString();
    handle.body = record.value(QLatin1String("body")).toString();
    co_return handle;
}

std::optional<UpdateDownloadEvent> HostUpdater::progressOf(quint64 handle, const QJsonValue &payload) {
    const QJsonObject object = payload.toObject();
    if (object.value(rid).toInteger() != static_cast<qint64>(handle))
        return std::nullopt;
    const QString kind = object.value(QLatin1String("event")).toString();
    UpdateDownloadEvent event;
    if (kind == QLatin1String("Started")) {
        event.kind = UpdateDownloadEvent::Kind::Started;
        const QJsonValue length = object.value(QLatin1String("contentLength"));
        if (length.isDouble() && length.toInteger() >= 0)
            event.contentLength = static_cast<quint64>(length.toInteger());
        return event;
    }
    if (kind == QLatin1String("Progress")) {
        event.kind = UpdateDownloadEvent::Kind::Progress;
        event.chunkLength =
            static_cast<quint64>(std::max<qint64>(0, object.value(QLatin1String("chunkLength")).toInteger()));
        return event;
    }
    return std::nullopt;
}

QCoro::Task<> HostUpdater::download(quint64 handle, ProgressCallback onEvent) {
    // Listening starts before the call: the first event may come before the
    // call's own answer.
    const QMetaObject::Connection listening =
        connect(&m_bridge, &HostBridge::hostEvent, this,
                [handle, onEvent](const QString &event, const QJsonValue &payload) {
                    if (event != QLatin1String("plugin:updater|progress") || !onEvent)
                        return;
                    if (const auto progress = progressOf(handle, payload))
                        onEvent(*progress);
                });
    const QPointer<HostUpdater> self(this);
    try {
        auto downloading = m_bridge.invoke(QStringLiteral("plugin:updater|download"), release(handle));
        co_await std::move(downloading);
    } catch (...) {
        if (self)
            disconnect(listening);
        throw;
    }
    if (self)
        disconnect(listening);
}

QCoro::Task<> HostUpdater::call(QString command, quint64 handle) {
    auto calling = m_bridge.invoke(std::move(command), release(handle));
    co_await std::move(calling);
}

QCoro::Task<> HostUpdater::install(quint64 handle) {
    return call(QStringLiteral("plugin:updater|install"), handle);
}

QCoro::Task<> HostUpdater::close(quint64 handle) {
    return call(QStringLiteral("plugin:updater|close"), handle);
}

QCoro::Task<> HostUpdater::restart() {
    auto restarting = m_bridge.invoke(QStringLiteral("plugin:process|restart"));
    co_await std::move(restarting);
}

} // namespace quolm::ui
