#include "ui/settings/HostUpdater.h"

#include "common/Failure.h"
#include "common/UpdaterJson.h"
#include "ui/core/HostBridge.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {

HostUpdater::HostUpdater(HostBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge) {}

QCoro::Task<std::optional<UpdateHandle>> HostUpdater::check() {
    auto checking = m_bridge.invoke(UpdaterJson::checkCommand);
    const QJsonValue answer = co_await std::move(checking);
    if (answer.isNull())
        co_return std::nullopt;
    const std::optional<UpdateHandle> handle = UpdaterJson::decodeRelease(answer);
    if (!handle)
        throw Failure(QStringLiteral("UPDATE_CHECK_FAILED"));
    co_return handle;
}

QCoro::Task<> HostUpdater::download(quint64 handle, ProgressCallback onEvent) {
    // Listening starts before the call: the first event may come before the
    // call's own answer.
    const QMetaObject::Connection listening =
        connect(&m_bridge, &HostBridge::hostEvent, this,
                [handle, onEvent](const QString &event, const QJsonValue &payload) {
                    if (event != UpdaterJson::progressEvent || !onEvent)
                        return;
                    if (const auto progress = UpdaterJson::decodeDownloadEvent(handle, payload))
                        onEvent(*progress);
                });
    const QPointer<HostUpdater> self(this);
    try {
        auto downloading =
            m_bridge.invoke(UpdaterJson::downloadCommand, UpdaterJson::encodeReleaseId(handle));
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
    auto calling = m_bridge.invoke(std::move(command), UpdaterJson::encodeReleaseId(handle));
    co_await std::move(calling);
}

QCoro::Task<> HostUpdater::install(quint64 handle) {
    return call(UpdaterJson::installCommand, handle);
}

QCoro::Task<> HostUpdater::close(quint64 handle) {
    return call(UpdaterJson::closeCommand, handle);
}

QCoro::Task<> HostUpdater::restart() {
    auto restarting = m_bridge.invoke(UpdaterJson::restartCommand);
    co_await std::move(restarting);
}

} // namespace quolm::ui
