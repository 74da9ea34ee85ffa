#pragma once

#include <QString>

namespace quolm::ui {

// Texts of the device-authorization recovery part. They ship with the screen
// in all eight languages rather than in the dictionaries; a language without
// an entry falls back to English.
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
    };

    static QString text(const QString &language, Entry entry);
};

} // namespace quolm::ui
