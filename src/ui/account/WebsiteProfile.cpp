/*
 * Turns the website's JSON answer into plain values and looks linked or linkable providers up by
 * name. fromJson() reads account, identities and providers independently, so a malformed part
 * leaves only itself empty. Ids are kept as sent and are interpreted only when wpUserIdText() is
 * asked for them.
 */
#include "ui/account/WebsiteProfile.h"

#include "ui/account/AccountIdentity.h"

#include <QJsonArray>

namespace quolm::ui {
namespace {

QString stringMember(const QJsonObject &object, QLatin1StringView name) {
    const QJsonValue value = object.value(name);
    return value.isString() ? value.toString() : QString();
}

WebsiteAccount accountFrom(const QJsonObject &object) {
    WebsiteAccount account;
    account.wpUserId = object.value(QLatin1StringView("wpUserId"));
    account.displayName = stringMember(object, QLatin1StringView("displayName"));
    account.email = stringMember(object, QLatin1StringView("email"));
    const QJsonValue password = object.value(QLatin1StringView("passwordLoginEnabled"));
    // Left out or sent as the text "true", it stays unset, which keeps "not said" apart from
    // false.
    if (password.isBool())
        account.passwordLoginEnabled = password.toBool();
    return account;
}

QList<LinkableProvider> providersFrom(const QJsonValue &value) {
    QList<LinkableProvider> providers;
    // A value that is no array gives an empty one here, and so an empty list.
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        const QJsonValue available = object.value(QLatin1StringView("bindingAvailable"));
        // Only a JSON true counts as available; 1 or "true" gives false. An entry without a
        // provider name is still added, with an empty one.
        providers.append(
            {stringMember(object, QLatin1StringView("provider")), available.isBool() && available.toBool()});
    }
    return providers;
}

} // namespace

QString WebsiteAccount::wpUserIdText() const {
    if (const std::optional<QString> id = AccountIdentity::idFrom(wpUserId))
        return *id;
    if (wpUserId.isString())
        return wpUserId.toString();
    // 17 significant digits are enough to tell any two doubles apart; 12.5 still shows as "12.5".
    if (wpUserId.isDouble())
        return QString::number(wpUserId.toDouble(), 'g', 17);
    return {};
}

WebsiteProfile WebsiteProfile::fromJson(const QJsonObject &answer) {
    WebsiteProfile profile;
    const QJsonValue account = answer.value(QLatin1StringView("profile"));
    // Otherwise the account stays unset, which differs from an account whose fields are empty.
    if (account.isObject())
        profile.account = accountFrom(account.toObject());
    profile.identities = identitiesFromJson(answer.value(QLatin1StringView("identities")));
    profile.providers = providersFrom(answer.value(QLatin1StringView("providers")));
    return profile;
}

QList<LinkedIdentity> WebsiteProfile::identitiesFromJson(const QJsonValue &value) {
    QList<LinkedIdentity> identities;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        identities.append({stringMember(object, QLatin1StringView("provider")),
                           stringMember(object, QLatin1StringView("label"))});
    }
    return identities;
}

// The pointer leads into identities, so it holds only while this profile lives and the list is
// unchanged. The first match wins, and case matters.
const LinkedIdentity *WebsiteProfile::identity(const QString &provider) const {
    for (const LinkedIdentity &identity : identities) {
        if (identity.provider == provider)
            return &identity;
    }
    return nullptr;
}

// Lifetime and matching are as for identity(). Finding an entry does not mean that linking is
// possible: bindingAvailable tells that.
const LinkableProvider *WebsiteProfile::linkable(const QString &provider) const {
    for (const LinkableProvider &entry : providers) {
        if (entry.provider == provider)
            return &entry;
    }
    return nullptr;
}

} // namespace quolm::ui
