#pragma once

#include <QString>

namespace quolm::ui {

class CurrentLanguage;

// Words the sign-in error code the shell reports in the card's error line.
class SignInErrorText final {
public:
    static QString text(const CurrentLanguage &language, const QString &code);
};

} // namespace quolm::ui
