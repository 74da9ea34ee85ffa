#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// A sign-in identity linked to the website account, such as a Google address.
struct LinkedIdentity {
    QString provider;
    // The linked address or name; may be empty.
    QString label;
};

// A sign-in provider the account could be linked with.
struct LinkableProvider {
    QString provider;
    bool bindingAvailable = false;
};

// The account as the website keeps it.
struct WebsiteAccount {
    // As the website sent it; its id counts for the account key only when it
    // passes the account identity's rule.
    QJsonValue wpUserId;
    QString displayName;
    QString email;
    // None when the website did not say.
    std::optional<bool> passwordLoginEnabled;

    // The id for display: the checked id, else the text or number as sent;
    // empty when there is none.
    QString wpUserIdText() const;
};

// The website profile answer, read tolerantly: a member of the wrong type
// counts as absent.
struct WebsiteProfile {
    std::optional<WebsiteAccount> account;
    QList<LinkedIdentity> identities;
    QList<LinkableProvider> providers;

    static WebsiteProfile fromJson(const QJsonObject &answer);
    // A list of identities; entries that are not objects are skipped.
    static QList<LinkedIdentity> identitiesFromJson(const QJsonValue &value);

    const LinkedIdentity *identity(const QString &provider) const;
    const LinkableProvider *linkable(const QString &provider) const;
};

} // namespace quolm::ui
