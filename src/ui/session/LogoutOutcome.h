#pragma once

namespace quolm::ui {

// What a sign-out achieved: the stored token is gone on this device
// (localCleared) and the core API confirmed both tokens dead (revoked).
struct LogoutOutcome {
    bool localCleared = false;
    bool revoked = false;
};

} // namespace quolm::ui
