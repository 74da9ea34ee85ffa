#pragma once

#include "ui/voice/VoiceSnapshot.h"

#include <QString>

namespace quolm::ui {

class Translator;

// The voice view's network strip, read from one snapshot: how good the
// connection is, its latency and its packet loss. The worse direction
// speaks for the connection, so each value is the larger of uplink and
// downlink.
class VoiceNetworkDisplay final {
public:
    // The dictionary key of the quality text ("voice.networkGood", …).
    static QString qualityKey(const VoiceSnapshot &snapshot);
    static QString quality(const VoiceSnapshot &snapshot, const Translator &translator);
    // The larger round-trip time, rounded, as "N ms"; "—" without one.
    static QString latency(const VoiceSnapshot &snapshot);
    // The larger loss, rounded, as "N%"; "—" without one.
    static QString packetLoss(const VoiceSnapshot &snapshot);

    // What a value reads when the kit reported none.
    static inline const QString none = QStringLiteral("—");
};

} // namespace quolm::ui
