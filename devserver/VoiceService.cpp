/*
 * Hands the room hub its signer and a member lookup that holds data by reference, so data must
 * outlive the service.
 */
#include "VoiceService.h"

#include "DemoData.h"

namespace quolm::devserver {

VoiceService::VoiceService(const DemoData &data)
    : m_rooms(m_signer, [&data](const QString &roomKey) {
        return data.voiceRooms().membersOf(data.orders(), roomKey);
    }) {}

void VoiceService::reset() {
    m_rooms.reset();
    m_endpoints.reset();
}

} // namespace quolm::devserver
