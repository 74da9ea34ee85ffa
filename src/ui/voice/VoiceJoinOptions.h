#pragma once

#include <QString>

#include <optional>

namespace quolm::ui {

// How one join enters the room.
struct VoiceJoinOptions {
    // False joins listen-only: the microphone is never captured.
    bool publishAudio = true;
    bool muted = false;
    // None: the kit's default microphone.
    std::optional<QString> microphoneId;
    // None: the system's default playback device.
    std::optional<QString> speakerId;
};

} // namespace quolm::ui
