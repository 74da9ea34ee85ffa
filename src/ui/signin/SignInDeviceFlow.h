#pragma once

#include <QString>

namespace quolm::ui {

// The running device authorization as the sign-in screen shows it.
struct SignInDeviceFlow {
    QString deviceCode;
    QString userCode;
    QString verificationUriComplete;
    int expiresInSeconds = 0;
};

} // namespace quolm::ui
