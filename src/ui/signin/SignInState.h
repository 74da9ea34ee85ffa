#pragma once

namespace quolm::ui {

// What the sign-in screen shows in its centre; the application shell sets it
// from its own session state whenever it is not signed in.
enum class SignInState {
    SigningOut,
    Restoring,
    SigningIn,
    SignedOut,
};

} // namespace quolm::ui
