#include "host/ShellCommands.h"

#include "common/Failure.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"

#include <QCoreApplication>

namespace quolm::host {

void registerShellCommands(CommandBus &bus, BackgroundState &background) {
    bus.registerCommand({
        QStringLiteral("set_background_run"),
        {{QStringLiteral("enabled"), JsonKind::Boolean}},
        CallerRule::anyWindow(),
        [&background](CommandCall call) -> QCoro::Task<QJsonValue> {
            background.setEnabled(call.boolean(QStringLiteral("enabled")));
            co_return QJsonValue::Null;
        },
    });

    // The installed version, as the About panel shows it. Start-up sets the
    // application version from the Host's configuration.
    bus.registerCommand({
        QStringLiteral("plugin:app|version"),
        {},
        // A shell service of the main window, like every "plugin:" command.
        CallerRule::mainWindowOnly(),
        [](CommandCall) -> QCoro::Task<QJsonValue> {
            co_return QJsonValue(QCoreApplication::applicationVersion());
        },
    });

    // Release builds carry no overlay self-test: the report is decoded like
    // any call, then refused.
    bus.registerCommand({
        QStringLiteral("voice_overlay_smoke_result"),
        {{QStringLiteral("check"), JsonKind::String}, {QStringLiteral("passed"), JsonKind::Boolean}},
        CallerRule::anyWindow(),
        [](CommandCall) -> QCoro::Task<QJsonValue> {
            throw Failure(QStringLiteral("TEST_BUILD_REQUIRED"));
            co_return QJsonValue::Null;
        },
    });
}

} // namespace quolm::host
