#pragma once

namespace quolm::ui {

// Why the account context is being reset. Most of what belongs to the
// previous account goes whatever the reason; what the customer wrote but has
// not sent goes only when the customer chose to leave.
enum class AccountResetReason {
    // A password sign-in or a website authorization begins.
    SignIn,
    // The customer went back from a website authorization.
    Cancel,
    // The customer signed out of this device.
    SignOut,
    // The server no longer accepts the session; the customer did not choose
    // this, and the session's tokens are kept too.
    SessionExpired,
};

} // namespace quolm::ui
