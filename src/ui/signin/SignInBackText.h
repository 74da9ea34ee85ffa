#pragma once

#include <QString>

namespace quolm::ui {

// Texts of the button that leaves device authorization for the password form.
// Russian and any language without an entry use English.
class SignInBackText final {
public:
    static QString label(const QString &language);
    static QString returning(const QString &language);
};

} // namespace quolm::ui
