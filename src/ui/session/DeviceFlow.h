#pragma once

#include <QString>

namespace quolm::ui {

// One device authorization as the core API issued it: the polling handle,
// the code the customer confirms and the website page that carries it.
struct DeviceFlow {
    QString deviceCode;
    QString userCode;
    QString verificationUriComplete;
    // Both within the ranges of ServerDuration, never negative.
    double expiresInSeconds = 0;
    double intervalSeconds = 0;
};

} // namespace quolm::ui
