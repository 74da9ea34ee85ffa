#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

// What the voice session looks like at one moment. It is always handed out
// as a copy: nobody outside the transport holds the live record.
struct VoiceSnapshot {
    // "idle", "joining", "connected", "leaving" or "error".
    QString state = QStringLiteral("idle");
    // The room's text id while joining or connected.
    std::optional<QString> roomKey;
    bool muted = false;
    // The microphone of the last successful join or microphone change.
    std::optional<QString> microphoneId;
    // The playback device last selected.
    std::optional<QString> speakerId;
    // The other participants' kit user ids, in order of arrival.
    QStringList remoteUserIds;
    // Those of them that publish audio now.
    QStringList remoteAudioUserIds;
    // "connecting", "connected" or "disconnected"; a lost network moves this,
    // never `state`.
    QString connectionState = QStringLiteral("disconnected");
    bool reconnecting = false;
    std::optional<double> uplinkNetworkQuality;
    std::optional<double> downlinkNetworkQuality;
    std::optional<double> uplinkRttMs;
    std::optional<double> downlinkRttMs;
    // Packet loss in percent.
    std::optional<double> uplinkLoss;
    std::optional<double> downlinkLoss;
    // Why the room removed this client.
    std::optional<QString> kickedReason;
    // The code or kit text of the last failure.
    std::optional<QString> lastError;

    bool operator==(const VoiceSnapshot &) const = default;
};

} // namespace quolm::ui
