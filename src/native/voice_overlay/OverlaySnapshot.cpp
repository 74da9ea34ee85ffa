/*
 * Turns an overlay snapshot into its JSON payload, writing a missing shortcut as null so that the
 * member is present either way.
 */
#include "native/voice_overlay/OverlaySnapshot.h"

#include "native/voice_overlay/VoiceViewJson.h"

namespace quolm::overlay {

QJsonObject OverlaySnapshot::toJson() const {
    return {
        {QStringLiteral("open"), open},
        {QStringLiteral("game"), game},
        {QStringLiteral("shortcut"), shortcut ? QJsonValue(*shortcut) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("voice"), voiceViewToJson(voice)},
    };
}

} // namespace quolm::overlay
