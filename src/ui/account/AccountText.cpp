/*
 * Chooses the wording for the account view from a message or a website profile, without keeping
 * any state. Most texts come from the translator by key; a few are fixed here. A missing profile,
 * account or field leads to the "account.notRead" text rather than to a guess at the state.
 */
#include "ui/account/AccountText.h"

#include "ui/account/AccountMessage.h"
#include "ui/account/WebsiteProfile.h"
#include "ui/i18n/Translator.h"

namespace quolm::ui {

QString AccountText::message(const AccountMessage &message, const Translator &translator,
                             const QString &languageCode) {
    switch (message.kind) {
    case AccountMessage::Kind::None:
        return {};
    case AccountMessage::Kind::ProfileUnavailable:
        return QStringLiteral("Website account details are temporarily unavailable. Please try again.");
    case AccountMessage::Kind::ServiceDetailsFailed:
        return QStringLiteral("Some service details could not be loaded. Please refresh and try again.");
    case AccountMessage::Kind::GoogleHint:
        // Any code other than exactly "en" gets the Chinese hint.
        return languageCode == QLatin1String("en")
                   ? QStringLiteral("Complete Google authorization in your browser.")
                   : QStringLiteral("请在浏览器中完成 Google 授权。");
    case AccountMessage::Kind::Text:
        break;
    }
    // A message without an error text is translated without replacements, so a key used that way
    // should not contain "{error}".
    if (message.error.isEmpty())
        return translator.translate(message.key);
    return translator.translate(message.key, {{QStringLiteral("error"), message.error}});
}

// A linked identity is looked for first and settles the answer, even when the profile has no
// account. Its label, if it has one, follows the translated state after " · ". Only without such
// an identity does the provider's entry decide between unlinked and unavailable.
QString AccountText::googleState(const std::optional<WebsiteProfile> &profile, const Translator &translator) {
    const QString google = QStringLiteral("google");
    if (profile) {
        if (const LinkedIdentity *identity = profile->identity(google)) {
            const QString linked = translator.translate(QStringLiteral("account.googleLinked"));
            return identity->label.isEmpty() ? linked : linked + QStringLiteral(" · ") + identity->label;
        }
    }
    const LinkableProvider *provider = profile && profile->account ? profile->linkable(google) : nullptr;
    if (!provider)
        return translator.translate(QStringLiteral("account.notRead"));
    return translator.translate(provider->bindingAvailable ? QStringLiteral("account.googleUnlinked")
                                                           : QStringLiteral("account.googleUnavailable"));
}

QString AccountText::passwordState(const std::optional<WebsiteProfile> &profile,
                                   const Translator &translator) {
    // Three outcomes are kept apart: on, off, and no value. The test below asks whether a value is
    // there, not whether it is true.
    const std::optional<bool> enabled =
        profile && profile->account ? profile->account->passwordLoginEnabled : std::nullopt;
    if (!enabled)
        return translator.translate(QStringLiteral("account.notRead"));
    return translator.translate(*enabled ? QStringLiteral("orders.available")
                                         : QStringLiteral("orders.unavailable"));
}

} // namespace quolm::ui
