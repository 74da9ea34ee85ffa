#pragma once

#include "ui/voice/VoiceDockText.h"

#include <QString>

namespace quolm::ui {

struct VoiceFlowState;

// What the voice dock shows for one voice state: which parts are there,
// what the status line says and which controls may be used.
struct VoiceDockDisplay {
    // Tones of the room button's dot.
    enum class Dot { Idle, Connected, Reconnecting, Error };

    // In a room, on the way in or out, or failed: the dock's controls show.
    bool active = false;
    // Connected and not reconnecting: the microphone can be used.
    bool live = false;
    Dot dot = Dot::Idle;
    // The room key; empty when there is none.
    QString room;
    VoiceDockText::Entry status = VoiceDockText::Entry::NotConnected;
    // Hold to talk takes the mute button's place.
    bool pushToTalk = false;
    bool muted = false;
    // The hold-to-talk and mute buttons.
    bool talkEnabled = false;
    bool leaveEnabled = false;

    static VoiceDockDisplay from(const VoiceFlowState &state);

    bool operator==(const VoiceDockDisplay &) const = default;
};

} // namespace quolm::ui
