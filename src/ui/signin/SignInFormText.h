#pragma once

#include <QString>

namespace quolm::ui {

// The password form and the website sign-in button speak English to English
// users and Simplified Chinese to everyone else: their texts come from the
// account service's own wording and have no dictionary keys.
class SignInFormText final {
public:
    enum class Entry {
        ServerUnavailable,
        AwaitingActivation,
        Retry,
        CheckFailed,
        Account,
        Password,
        Show,
        Hide,
        SignIn,
        SigningIn,
        Intro, // "{host}": the website's host name
        // Failed password sign-ins.
        AccountBridgeAwaiting,
        InvalidCredentials,
        AccountDisabled,
        RoleNotAllowed,
        RateLimited,
        SignInFailed,
        // The website sign-in button.
        WebsiteAuthorization,
        Count,
    };

    static QString text(const QString &language, Entry entry);
    static QString intro(const QString &language, const QString &websiteHost);
    // The text for a failed password sign-in; unknown codes (and none) get the
    // general failure text.
    static QString failure(const QString &language, const QString &code);
};

} // namespace quolm::ui
