#pragma once

#include <QString>

#include <optional>

namespace quolm::ui {

struct AccountMessage;
struct WebsiteProfile;
class Translator;

// The account view's texts that depend on more than one dictionary key.
class AccountText {
public:
    // The message line in the current language. The two load failures are
    // English in every language; the Google hint is English or Chinese.
    static QString message(const AccountMessage &message, const Translator &translator,
                           const QString &languageCode);
    // The state of the Google sign-in method.
    static QString googleState(const std::optional<WebsiteProfile> &profile, const Translator &translator);
    // Whether password sign-in is on: "orders.available", "orders.unavailable"
    // or "account.notRead" while unknown.
    static QString passwordState(const std::optional<WebsiteProfile> &profile, const Translator &translator);
};

} // namespace quolm::ui
