#include "host/UpdaterCommands.h"

#include "common/Failure.h"
#include "common/SafeInteger.h"
#include "common/Updater.h"
#include "common/UpdaterJson.h"
#include "common/WindowLabels.h"
#include "host/CommandBus.h"

#include <QJsonObject>
#include <QPointer>

#include <utility>

namespace quolm::host {
namespace {

// A release id is a positive whole number that fits the updater's handle.
QString wholeNumber(const QJsonValue &value) {
    if (!SafeInteger::from(value, 1))
        return QStringLiteral("expected a positive whole number");
    return {};
}

ArgumentSpec releaseId() {
    return {UpdaterJson::releaseIdKey, JsonKind::Number, false, wholeNumber};
}

quint64 releaseIdOf(const CommandCall &call) {
    return static_cast<quint64>(call.value(UpdaterJson::releaseIdKey).toInteger());
}

Updater &available(Updater *updater) {
    if (!updater)
        throw Failure(QStringLiteral("UPDATER_UNAVAILABLE"));
    return *updater;
}

} // namespace

void registerUpdaterCommands(CommandBus &bus, Updater *updater) {
    const CallerRule mainOnly = CallerRule::mainWindowOnly();
    bus.registerCommand({
        UpdaterJson::checkCommand,
        {},
        mainOnly,
        [updater](CommandCall) -> QCoro::Task<QJsonValue> {
            auto checking = available(updater).check();
            const std::optional<UpdateHandle> handle = co_await std::move(checking);
            if (!handle)
                co_return QJsonValue::Null;
            co_return UpdaterJson::encodeRelease(*handle);
        },
    });
    bus.registerCommand({
        UpdaterJson::downloadCommand,
        {releaseId()},
        mainOnly,
        [updater, bus = QPointer<CommandBus>(&bus)](CommandCall call) -> QCoro::Task<QJsonValue> {
            const quint64 id = releaseIdOf(call);
            auto downloading = available(updater).download(id, [bus, id](const UpdateDownloadEvent &event) {
                if (bus)
                    bus->emitEvent({labels::main}, UpdaterJson::progressEvent,
                                   UpdaterJson::encodeDownloadEvent(id, event));
            });
            co_await std::move(downloading);
            co_return QJsonValue::Null;
        },
    });
    // Install and close take the release and answer nothing.
    using ReleaseStep = QCoro::Task<> (Updater::*)(quint64);
    const std::pair<QString, ReleaseStep> releaseSteps[] = {
        {UpdaterJson::installCommand, &Updater::install},
        {UpdaterJson::closeCommand, &Updater::close},
    };
    for (const auto &[command, step] : releaseSteps) {
        bus.registerCommand({
            command,
            {releaseId()},
            mainOnly,
            [updater, step](CommandCall call) -> QCoro::Task<QJsonValue> {
                auto stepping = (available(updater).*step)(releaseIdOf(call));
                co_await std::move(stepping);
                co_return QJsonValue::Null;
            },
        });
    }
    bus.registerCommand({
        UpdaterJson::restartCommand,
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
