#pragma once

#include "common/Failure.h"
#include "ui/session/LogoutOutcome.h"

namespace quolm::ui {

// A sign-out that did not fully succeed. It is an ordinary Failure (its code
// is "DEVICE_LOGOUT_LOCAL_CLEAR_FAILED" or "DEVICE_LOGOUT_REVOKE_FAILED"), so
// boundaries that only know codes still work; callers that care catch it by
// type to tell a half sign-out (cleared, not revoked) from one that left the
// token on this device.
class DeviceLogoutError final : public Failure {
public:
    static constexpr auto name = "DeviceLogoutError";
    static constexpr auto localClearFailed = "DEVICE_LOGOUT_LOCAL_CLEAR_FAILED";
    static constexpr auto revokeFailed = "DEVICE_LOGOUT_REVOKE_FAILED";

    explicit DeviceLogoutError(LogoutOutcome outcome);

    bool localCleared() const { return m_outcome.localCleared; }
    bool revoked() const { return m_outcome.revoked; }
    LogoutOutcome outcome() const { return m_outcome; }

private:
    LogoutOutcome m_outcome;
};

} // namespace quolm::ui
