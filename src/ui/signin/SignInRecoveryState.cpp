#include "ui/signin/SignInRecoveryState.h"

#include <utility>

namespace quolm::ui {

using Entry = SignInRecoveryText::Entry;

bool SignInRecoveryState::start(Action action) {
    if (running != Action::None || expired || action == Action::None)
        return false;
    running = action;
    message.reset();
    return true;
}

void SignInRecoveryState::succeeded(const QString &checkStatus) {
    const Action finished = std::exchange(running, Action::None);
    // "approved" hands over to the session; every other answer means the
    // website has not seen the approval yet.
    if (finished == Action::Check && checkStatus != QLatin1String("approved"))
        message = Entry::Waiting;
}

void SignInRecoveryState::failed(const QString &text) {
    const Action finished = std::exchange(running, Action::None);
    if (text.contains(QLatin1String("AUTH_FLOW_EXPIRED")) ||
        text.contains(QLatin1String("DEVICE_AUTH_EXPIRED")))
        expired = true;
    else if (finished != Action::None)
        message = finished == Action::Open ? Entry::OpenFailed : Entry::CheckFailed;
}

} // namespace quolm::ui
