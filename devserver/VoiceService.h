#pragma once

#include "VoiceEndpointBook.h"
#include "VoiceRoomHub.h"
#include "VoiceSigner.h"

namespace quolm {
class Clock;
}

namespace quolm::devserver {

class DemoData;

// The stand-in voice service as one piece: the signer of the room
// credentials (its key lives as long as the process), the simulated rooms
// behind the room socket and the endpoint claims. The rooms are peopled from
// the demo world as it is when they are first looked at.
class VoiceService final {
public:
    explicit VoiceService(const DemoData &data);

    VoiceSigner &signer() { return m_signer; }
    const VoiceSigner &signer() const { return m_signer; }
    VoiceRoomHub &rooms() { return m_rooms; }
    const VoiceRoomHub &rooms() const { return m_rooms; }
    VoiceEndpointBook &endpoints() { return m_endpoints; }

    // Signatures are issued and checked on clock.
    void setClock(const Clock &clock) { m_signer.setClock(clock); }
    // A new demo world: no room, no socket, no claim. The signing key stays,
    // so credentials handed out before remain as good as they were.
    void reset();

private:
    VoiceSigner m_signer;
    VoiceRoomHub m_rooms;
    VoiceEndpointBook m_endpoints;
};

} // namespace quolm::devserver
