#pragma once

#include "ui/signin/SignInDeviceFlow.h"
#include "ui/signin/SignInMethods.h"
#include "ui/signin/SignInRecoveryState.h"
#include "ui/signin/SignInState.h"

#include <QString>

#include <optional>

namespace quolm::ui {

// Everything the sign-in screen shows, as the controller computes it. The
// screen holds no state of its own beyond what a person is typing: each
// render hands it the whole picture, and it passes the parts down to the
// forms, the device block and the recovery panel.
struct SignInView {
    struct Password {
        // A password sign-in runs: the form is locked and says so.
        bool submitting = false;
        // The last password sign-in failed with this code; empty gets the
        // general failure text, none hides the line.
        std::optional<QString> failure;
        // A reload of the sign-in methods started from "Retry" did not answer.
        bool availabilityCheckFailed = false;
    };

    struct Device {
        // None until the server handed out a device code.
        std::optional<SignInDeviceFlow> flow;
        // The way back to the forms runs.
        bool cancelling = false;
        SignInRecoveryState recovery;
    };

    SignInState state = SignInState::SignedOut;
    // Signed in: nothing typed into the password field is kept.
    bool signedIn = false;
    SignInMethods methods;
    // The last sign-in error code; empty hides the error line.
    QString errorCode;
    // A dictionary key such as "account.loggedOut"; empty hides the notice.
    QString signOutNotice;
    // The last sign-out could not clear the device: the only way on is to
    // sign out again.
    bool signOutRetry = false;
    Password password;
    Device device;
};

} // namespace quolm::ui
