/*
 * Turns the JSON record of a room entry into four non-empty strings, or into nothing at all as
 * soon as one of them cannot be read.
 */
#include "ui/voice/VoiceCredentials.h"

#include "common/SafeInteger.h"

namespace quolm::ui {
namespace {

std::optional<QString> textField(const QJsonObject &voice, const QString &key) {
    const QJsonValue value = voice.value(key);
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    // Reached only by values that are not strings: a number such as 1400 becomes "1400", and
    // whatever SafeInteger refuses counts as a missing field.
    if (const auto number = SafeInteger::from(value))
        return QString::number(*number);
    return std::nullopt;
}

} // namespace

std::optional<VoiceCredentials> VoiceCredentials::fromJson(const QJsonObject &voice) {
    const auto sdkAppId = textField(voice, QStringLiteral("sdkAppId"));
    const auto userId = textField(voice, QStringLiteral("userId"));
    const auto userSig = textField(voice, QStringLiteral("userSig"));
    const auto strRoomId = textField(voice, QStringLiteral("strRoomId"));
    if (!sdkAppId || !userId || !userSig || !strRoomId)
        return std::nullopt;
    return VoiceCredentials{*sdkAppId, *userId, *userSig, *strRoomId};
}

} // namespace quolm::ui
