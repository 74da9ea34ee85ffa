/*
 * Guards the overlay fields with a flag that an interrupted edit leaves set, and keeps a separate
 * busy mark.
 */
#include "native/voice_overlay/OverlayState.h"

#include "common/Failure.h"

namespace quolm::overlay {

void OverlayState::requireUsable() const {
    if (m_broken)
        throw Failure(QStringLiteral("OVERLAY_STATE_UNAVAILABLE"));
}

OverlaySnapshot OverlayState::snapshot() const {
    requireUsable();
    return m_fields;
}

void OverlayState::change(const std::function<void(OverlaySnapshot &fields)> &edit) {
    requireUsable();
    // Raised during the edit as well, so calling snapshot or change from inside edit throws.
    m_broken = true;
    edit(m_fields);
    m_broken = false;
}

bool OverlayState::tryMarkBusy() {
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

} // namespace quolm::overlay
