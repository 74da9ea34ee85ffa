/*
 * Turns the website members of a fixture account into a profile, and the profile into the JSON
 * arrays that describe its Google link. Reading stops at the first malformed member and returns no
 * profile, so a caller never gets a half-read one. Missing members fall back to defaults, while an
 * explicit null counts as malformed.
 */
#include "WebsiteProfile.h"

#include "common/SafeInteger.h"

namespace quolm::devserver {

namespace {

const QString google = QStringLiteral("google");

// The text begins inside a quotation, as in .google.label" must be a string, leaving the opening
// quote and any prefix to the caller. why is written without a check, so it must not be null.
std::optional<WebsiteProfile> fail(QString *why, const QString &member, const QString &must) {
    *why = QStringLiteral("%1\" must be %2").arg(member, must);
    return std::nullopt;
}

} // namespace

std::optional<WebsiteProfile> WebsiteProfile::fromFixture(const QJsonObject &entry, qint64 defaultWpUserId,
                                                          QString *why) {
    WebsiteProfile profile;
    const QJsonValue wpUserId = entry.value(QLatin1String("wpUserId"));
    if (wpUserId.isUndefined()) {
        // The default is taken without the range check below; a double holds whole numbers exactly
        // up to 2^53.
        profile.wpUserId = double(defaultWpUserId);
    } else {
        if (!SafeInteger::from(wpUserId, 1))
            return fail(why, QStringLiteral(".wpUserId"),
                        QStringLiteral("a whole number from 1 to %1").arg(SafeInteger::max));
        profile.wpUserId = wpUserId;
    }

    const QJsonValue passwordLogin = entry.value(QLatin1String("passwordLoginEnabled"));
    if (!passwordLogin.isUndefined() && !passwordLogin.isBool())
        return fail(why, QStringLiteral(".passwordLoginEnabled"), QStringLiteral("true or false"));
    profile.passwordLoginEnabled = passwordLogin.toBool(true);

    const QJsonValue identity = entry.value(google);
    // Without this member the field defaults stand: not linked, but linking is available.
    if (identity.isUndefined())
        return profile;
    if (!identity.isObject())
        return fail(why, QStringLiteral(".google"), QStringLiteral("an object"));
    // Both flags are checked before either is used, so a wrong type is refused and the toBool
    // defaults further down apply only to missing values.
    for (const char *flag : {"linked", "bindingAvailable"}) {
        const QJsonValue value = identity[QLatin1String(flag)];
        if (!value.isUndefined() && !value.isBool())
            return fail(why, QStringLiteral(".google.") + QLatin1String(flag),
                        QStringLiteral("true or false"));
    }
    const QJsonValue label = identity[QLatin1String("label")];
    if (!label.isUndefined() && !label.isString())
        return fail(why, QStringLiteral(".google.label"), QStringLiteral("a string"));
    profile.googleLinked = identity[QLatin1String("linked")].toBool(false);
    // A label given for an unlinked account must still be a string, but is then dropped, keeping
    // the label empty while nothing is linked.
    profile.googleLabel = profile.googleLinked ? label.toString() : QString();
    profile.googleBindingAvailable = identity[QLatin1String("bindingAvailable")].toBool(true);
    return profile;
}

void WebsiteProfile::linkGoogle(const QString &label) {
    googleLinked = true;
    googleLabel = label;
}

// Leaves googleBindingAvailable alone, so whether the account can be linked again does not change
// here.
void WebsiteProfile::unlinkGoogle() {
    googleLinked = false;
    googleLabel.clear();
}

QJsonArray WebsiteProfile::identities() const {
    if (!googleLinked)
        return {};
    return {QJsonObject{{QStringLiteral("provider"), google}, {QStringLiteral("label"), googleLabel}}};
}

QJsonArray WebsiteProfile::providers() const {
    return {QJsonObject{{QStringLiteral("provider"), google},
                        {QStringLiteral("bindingAvailable"), googleBindingAvailable}}};
}

} // namespace quolm::devserver
