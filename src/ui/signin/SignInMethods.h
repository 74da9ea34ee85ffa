#pragma once

#include <QString>

#include <optional>

namespace quolm::ui {

// One entry of the server's sign-in methods list, reduced to what the sign-in
// screen decides on.
struct SignInMethod {
    bool available = false;
    QString reason;
    // Password sign-in needs the account bridge; without its version the
    // server cannot check passwords even when the entry says available.
    QString bridgeVersion;
    // Only an explicit "false" from the server turns website authorization off.
    bool websiteAuthorizationAvailable = true;
};

struct SignInMethods {
    std::optional<SignInMethod> account;
    std::optional<SignInMethod> google;
};

} // namespace quolm::ui
