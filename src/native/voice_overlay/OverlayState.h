#pragma once

#include "native/voice_overlay/OverlaySnapshot.h"

#include <functional>

namespace quolm::overlay {

// The Host's copy of what the overlay windows show, and the overlay's own
// flags. One per process, created before any window loads.
//
// Everything that touches it runs on the GUI thread, so no lock guards it. A
// change that raises half-way leaves the fields inconsistent; from then on
// every use fails with "OVERLAY_STATE_UNAVAILABLE", for the rest of the run.
class OverlayState {
public:
    // The four fields as they are now. Raises "OVERLAY_STATE_UNAVAILABLE".
    OverlaySnapshot snapshot() const;
    // Edits the fields in place. Raises "OVERLAY_STATE_UNAVAILABLE".
    void change(const std::function<void(OverlaySnapshot &fields)> &edit);
    bool usable() const { return !m_broken; }

    // The busy flag around overlay window creation; never part of a
    // snapshot. tryMarkBusy answers false when it was already set.
    bool tryMarkBusy();
    void clearBusy() { m_busy = false; }
    bool busy() const { return m_busy; }

private:
    void requireUsable() const;

    OverlaySnapshot m_fields;
    bool m_broken = false;
    bool m_busy = false;
};

} // namespace quolm::overlay
