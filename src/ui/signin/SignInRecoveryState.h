#pragma once

#include "ui/signin/SignInRecoveryText.h"

#include <QString>

#include <optional>

namespace quolm::ui {

// Where the recovery actions of one device code stand: which one runs, what
// the last one reported, and whether the server already called the code gone.
// The controller keeps it and hands it to the recovery panel on every render.
struct SignInRecoveryState {
    enum class Action { None, Open, Check };

    Action running = Action::None;
    std::optional<SignInRecoveryText::Entry> message;
    // Set once the server answers that the code expired: its word beats the
    // local clock, which may still show time left.
    bool expired = false;

    // One action at a time; false when another one still runs.
    bool start(Action action);
    // Outcome of the running action; `checkStatus` is the check flow's answer.
    void succeeded(const QString &checkStatus = {});
    void failed(const QString &message);
};

} // namespace quolm::ui
