#include "host/UpdaterCommands.h"

#include "common/Failure.h"
#include "common/Updater.h"
#include "common/WindowLabels.h"
#include "host/CommandBus.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::host {
namespace {

const QString rid = QStringLiteral("rid");
const QString progressEvent = QStringLiteral("plugin:updater|progress");

// A release id is a positive whole number that fits the updater's handle.
QString wholeNumber(const QJsonValue &value) {
    const double number = value.toDouble();
    if (number < 1 || number > 9007199254740991.0 ||
        number != static_cast<double>(static_cast<qint64>(number)))
        return QStringLiteral("expected a positive whole number");
    return {};
}

ArgumentSpec releaseId() {
    return {rid, JsonKind::Number, false, wholeNumber};
}

quint64 releaseIdOf(const CommandCall &call) {
    return static_cast<quint64>(call.value(rid).toInteger());
}

Updater &available(Updater *updater) {
    if (!updater)
        throw Failure(QStringLiteral("UPDATER_UNAVAILABLE"));
    return *updater;
}

QJsonObject describe(const UpdateHandle &handle) {
    return {
        {rid, static_cast<qint64>(handle.id)},
        {QStringLiteral("version"), handle.version},
        {QStringLiteral("currentVersion"), handle.currentVersion},
        {QStringLiteral("date"), handle.date},
        {QStringLiteral("body"), handle.body},
    };
}

} // namespace

void registerUpdaterCommands(CommandBus &bus, Updater *updater) {
    const CallerRule mainOnly = CallerRule::mainWindowOnly();
    bus.registerCommand({
        QStringLiteral("plugin:updater|check"),
        {},
        mainOnly,
        [updater](CommandCall) -> QCoro::Task<QJsonValue> {
            auto checking = available(updater).check();
            const std::optional<UpdateHandle> handle = co_await std::move(checking);
            if (!handle)
                co_return QJsonValue::Null;
            co_return describe(*handle);
        },
    });
    bus.registerCommand({
        QStringLiteral("plugin:updater|download"),
        {releaseId()},
        mainOnly,
        [updater, bus = QPointer<CommandBus>(&bus)](CommandCall call) -> QCoro::Task<QJsonValue> {
            const quint64 id = releaseIdOf(call);
            auto downloading = available(updater).download(id, [bus, id](const UpdateDownloadEvent &event) {
                if (!bus)
                    return;
                QJsonObject payload{{rid, static_cast<qint64>(id)}};
                if (event.kind == UpdateDownloadEvent::Kind::Started) {
                    payload.insert(QStringLiteral("event"), QStringLiteral("Started"));
                    if (event.contentLength)
                        payload.insert(QStringLiteral("contentLength"),
                                       static_cast<qint64>(*event.contentLength));
                } else {
                    payload.insert(QStringLiteral("event"), QStringLiteral("Progress"));
                    payload.insert(QStringLiteral("chunkLength"), static_cast<qint64>(event.chunkLength));
                }
                bus->emitEvent({labels::main}, progressEvent, payload);
            });
            co_await std::move(downloading);
            co_return QJsonValue::Null;
        },
    });
    bus.registerCommand({
        QStringLiteral("plugin:updater|install"),
        {releaseId()},
        mainOnly,
        [updater](CommandCall call) -> QCoro::Task<QJsonValue> {
            auto installing = available(updater).install(releaseIdOf(call));
            co_await std::move(installing);
            co_return QJsonValue::Null;
        },
    });
    bus.registerCommand({
        QStringLiteral("plugin:updater|close"),
        {releaseId()},
        mainOnly,
        [updater](CommandCall call) -> QCoro::Task<QJsonValue> {
            auto closing = available(updater).close(releaseIdOf(call));
            co_await std::move(closing);
            co_return QJsonValue::Null;
        },
    });
    bus.registerCommand({
        QStringLiteral("plugin:process|restart"),
        {},
        mainOnly,
        [updater](CommandCall) -> QCoro::Task<QJsonValue> {
            auto restarting = available(updater).restart();
            co_await std::move(restarting);
            co_return QJsonValue::Null;
        },
    });
}

} // namespace quolm::host
