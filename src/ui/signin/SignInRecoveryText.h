#pragma once

#include <QString>

namespace quolm::ui {

// Texts of the device-authorization recovery part. They ship with the screen
// in all eight languages rather than in the dictionaries.
class SignInRecoveryText final {
public:
    enum class Entry {
        Reopen,
        Check,
        Hint,
        Waiting,
        Expired,
        OpenFailed,
        CheckFailed,
        Checking,
        Count,
    };

    static QString text(const QString &language, Entry entry);
};

} // namespace quolm::ui
