#pragma once

#include "native/voice_overlay/VoiceView.h"

#include <QString>

#include <atomic>
#include <optional>

namespace quolm::overlay {

// The Host's copy of what the overlay windows show, and the overlay's own
// flags. One per process, created before any window loads.
class OverlayState {
public:
    VoiceView voice;
    // Display form of the registered recovery shortcut; empty when
    // registration failed.
    std::optional<QString> shortcut;
    // The captions window has been opened and not hidden since.
    bool open = false;
    bool game = false;

    // Set while overlay windows are being created; never serialised.
    std::atomic<bool> busy{false};
};

} // namespace quolm::overlay
