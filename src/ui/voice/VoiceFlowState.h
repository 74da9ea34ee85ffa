#pragma once

#include "ui/voice/VoiceRoom.h"
#include "ui/voice/VoiceSnapshot.h"
#include "ui/voice/kit/AudioRoomKit.h"

#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// Everything the voice screens show, as one copy: the voice session's
// snapshot and the voice flow's own state. The microphone level is not in
// it; it changes ten times a second and has a signal of its own.
struct VoiceFlowState {
    VoiceSnapshot snapshot;
    // "order-<id>", "room-<id>" or "leave" while such an operation runs; the
    // one guard against overlapping voice operations.
    std::optional<QString> joiningKey;
    // The core API can serve desktop voice.
    bool desktopReady = false;
    // Not stored: every start begins with it off.
    bool pushToTalk = false;
    // "F6" … "F12".
    QString hotkey = QStringLiteral("F8");
    bool hotkeyRegistered = false;
    // The text of the last registration failure.
    QString hotkeyError;
    // The global hotkey exists only inside the Host.
    bool insideHost = false;
    QList<AudioRoomKit::Device> microphones;
    QList<AudioRoomKit::Device> speakers;
    // Device ids; empty is the system default.
    QString chosenMicrophone;
    QString chosenSpeaker;
    QList<VoiceRoom> rooms;
    bool roomsLoading = false;
    // The last voice outcome or error.
    QString messageLine;
    // The language a room's selector shows when the room names none.
    QString roomLanguageDefault = QStringLiteral("en");

    bool operator==(const VoiceFlowState &) const = default;
};

} // namespace quolm::ui
