#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm::ui {

// The credentials of one room entry as the core API issues them. They reach
// the kit untouched; the transport never looks inside.
struct VoiceCredentials {
    QString sdkAppId;
    QString userId;
    QString userSig;
    QString strRoomId;

    // Reads the `voice` record of a token answer. The core API may send the
    // application id and the user id as numbers; whole numbers become their
    // decimal text. None when a field is missing, empty or of another kind.
    static std::optional<VoiceCredentials> fromJson(const QJsonObject &voice);

    bool operator==(const VoiceCredentials &) const = default;
};

} // namespace quolm::ui
