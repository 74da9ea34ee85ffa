#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::devserver {

// What the website keeps about an account beyond what signing in needs: the
// website's own user id, whether the password signs in, the linked Google
// identity and whether Google can be linked at all. The /dev/account levers
// live here as well, so a fixture reload takes them back with the rest.
struct WebsiteProfile {
    // Served as it is: /dev/account may make it any JSON value, to see what a
    // client does with an id it cannot use.
    QJsonValue wpUserId;
    bool passwordLoginEnabled = true;
    bool googleLinked = false;
    // Only meaningful while linked; may be empty.
    QString googleLabel;
    bool googleBindingAvailable = true;
    // The account identity answer's own wpUserId, when a test wants it to
    // disagree with the website profile's.
    std::optional<QJsonValue> identityWpUserId;
    bool omitIdentityWpUserId = false;
    bool omitProfileWpUserId = false;

    // Reads the website members of one fixture account: "wpUserId" (a whole
    // number from 1 to 2^53 - 1, defaultWpUserId when missing),
    // "passwordLoginEnabled" (default true) and "google": {"linked" (default
    // false), "label" (default ""), "bindingAvailable" (default true)}.
    // nullopt with why (naming the member) on a malformed value.
    static std::optional<WebsiteProfile> fromFixture(const QJsonObject &entry, qint64 defaultWpUserId,
                                                     QString *why);

    void linkGoogle(const QString &label);
    void unlinkGoogle();

    // [{"provider":"google","label"}] while linked, else [].
    QJsonArray identities() const;
    // [{"provider":"google","bindingAvailable"}].
    QJsonArray providers() const;
};

} // namespace quolm::devserver
