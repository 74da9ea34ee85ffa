#pragma once

#include "native/voice_overlay/VoiceView.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::overlay {

// Reads a VoiceView as the main window sends it: every listed member with
// its JSON type (`room` may be missing or null), unlisted members ignored.
// On a mismatch answers nothing and, when asked, says what did not fit.
std::optional<VoiceView> decodeVoiceView(const QJsonValue &value, QString *problem = nullptr);

// Writes only the listed members; a missing room is written as null.
QJsonObject voiceViewToJson(const VoiceView &voice);

} // namespace quolm::overlay
