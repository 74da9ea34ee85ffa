#pragma once

#include "native/voice_overlay/VoiceView.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm::overlay {

// The host event that carries every change of the overlay state.
inline const QString overlayStateEvent = QStringLiteral("quolm-voice-overlay-state");

// The overlay state as every overlay command answers it and the event
// carries it: always the whole state, never a part.
struct OverlaySnapshot {
    bool open = false;
    bool game = false;
    // Display form of the recovery shortcut; none when registration failed.
    std::optional<QString> shortcut;
    VoiceView voice;

    bool operator==(const OverlaySnapshot &) const = default;

    // Members `open`, `game`, `shortcut`, `voice`. The payload stays a
    // QJsonObject inside the process, where readers look members up by name;
    // QJsonObject keeps its own (sorted) member order when it is written out.
    QJsonObject toJson() const;
};

} // namespace quolm::overlay
