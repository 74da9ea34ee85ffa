#include "host/OverlayCommands.h"

#include "common/WindowLabels.h"
#include "host/CommandBus.h"
#include "native/voice_overlay/OverlayController.h"
#include "native/voice_overlay/VoiceViewJson.h"

namespace quolm::host {
namespace {

CallerRule overlayWindows() {
    return {{labels::main, labels::voiceCaptions, labels::voiceControls},
            QStringLiteral("OVERLAY_WINDOW_REQUIRED")};
}

// The whole VoiceView is decoded with the arguments, so a record that does
// not fit fails before the caller is even looked at.
ArgumentSpec voiceArgument() {
    return {QStringLiteral("voice"), JsonKind::Object, false, [](const QJsonValue &value) {
                QString problem;
                return overlay::decodeVoiceView(value, &problem) ? QString() : problem;
            }};
}

} // namespace

void registerOverlayCommands(CommandBus &bus, overlay::OverlayController &overlay) {
    bus.registerCommand({
        QStringLiteral("voice_overlay_publish"),
        {voiceArgument()},
        CallerRule::mainWindowOnly(),
        [&overlay](CommandCall call) -> QCoro::Task<QJsonValue> {
            std::optional<overlay::VoiceView> voice =
                overlay::decodeVoiceView(call.value(QStringLiteral("voice")));
            Q_ASSERT(voice); // decoded once already by the bus
            co_return overlay.publishVoice(std::move(*voice)).toJson();
        },
    });
    bus.registerCommand({
        QStringLiteral("voice_overlay_get"),
        {},
        overlayWindows(),
        [&overlay](CommandCall) -> QCoro::Task<QJsonValue> { co_return overlay.snapshot().toJson(); },
    });
    bus.registerCommand({
        QStringLiteral("voice_overlay_open"),
        {},
        CallerRule::mainWindowOnly(),
        [&overlay](CommandCall call) -> QCoro::Task<QJsonValue> {
            const overlay::OverlaySnapshot opened = co_await overlay.openOverlay(call.caller);
            co_return opened.toJson();
        },
    });
    bus.registerCommand({
        QStringLiteral("voice_overlay_normal"),
        {},
        overlayWindows(),
        [&overlay](CommandCall) -> QCoro::Task<QJsonValue> {
            co_return overlay.enterNormalMode(true).toJson();
        },
    });
    bus.registerCommand({
        QStringLiteral("voice_overlay_hide"),
        {},
        overlayWindows(),
        [&overlay](CommandCall) -> QCoro::Task<QJsonValue> { co_return overlay.hideOverlay().toJson(); },
    });
    bus.registerCommand({
        QStringLiteral("voice_overlay_game"),
        {},
        {{labels::main, labels::voiceCaptions}, QStringLiteral("MAIN_WINDOW_REQUIRED")},
        [&overlay](CommandCall) -> QCoro::Task<QJsonValue> { co_return overlay.enterGameMode().toJson(); },
    });
}

} // namespace quolm::host
