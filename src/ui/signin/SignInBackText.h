#pragma once

#include <QString>

namespace quolm::ui {

// Texts of the button that leaves device authorization for the password form.
// Russian reads the English texts.
class SignInBackText final {
public:
    static QString label(const QString &language);
    static QString returning(const QString &language);
};

} // namespace quolm::ui
