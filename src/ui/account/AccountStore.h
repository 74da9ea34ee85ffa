#pragma once

#include "ui/account/AccountMessage.h"
#include "ui/account/WebsiteProfile.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;

// The signed-in customer's website account: the account identity, whose id
// keys the drafts, and the website profile with its linked sign-in methods,
// with what the account view keeps beside them (the display-name edit text,
// the busy flag of its actions and its message line). Everything is dropped
// on an account change, and results that arrive for an earlier account are
// dropped by the session generation.
class AccountStore final : public QObject {
    Q_OBJECT
public:
    explicit AccountStore(CoreApi &api, QObject *parent = nullptr);

    // The checked website user id of the account identity; none until loaded.
    const std::optional<QString> &identityId() const { return m_identityId; }
    // None until the website profile has loaded.
    const std::optional<WebsiteProfile> &websiteProfile() const { return m_profile; }
    const WebsiteAccount *websiteAccount() const;
    // "website:" + the identity's id, else + the website profile's id when
    // that passes the same check; empty while neither is known.
    QString accountKey() const;
    // The profile's display name; empty while unknown.
    QString displayName() const;

    const QString &editText() const { return m_editText; }
    void setEditText(const QString &text);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const AccountMessage &message() const { return m_message; }
    void setMessage(const AccountMessage &message);

    // GET /api/v1/account/profile. Raises "account-identity" on a failed
    // answer or an id that fails the check.
    QCoro::Task<> loadAccountIdentity();
    // GET /api/v1/account/website-profile. Raises "account-profile" on a
    // failed answer.
    QCoro::Task<> loadWebsiteProfile();
    // Both together, as the signed-in start runs them: a failed identity is
    // ignored, a failed profile shows in the message line.
    QCoro::Task<> loadAfterSignIn();
    // Both again, failures ignored: the window came back into view.
    QCoro::Task<> reloadQuietly();
    // Another load of the signed-in start failed.
    void reportServiceDetailsFailed();

    // A saved display name, shown until the next profile load.
    void showDisplayName(const QString &name);
    // An unlink's answer; nothing while no website profile is loaded.
    void replaceIdentities(QList<LinkedIdentity> identities);
    // The account changed: nothing of the previous one stays.
    void reset();

Q_SIGNALS:
    void changed();
    void accountKeyChanged(const QString &key);
    void displayNameChanged(const QString &name);

private:
    // Both loads together; false when the website profile failed (a failed
    // identity leaves the key to the profile).
    QCoro::Task<bool> loadBoth();
    // Emits what changed since the key and name were `key` and `name`.
    void publish(const QString &key, const QString &name);

    CoreApi &m_api;
    std::optional<QString> m_identityId;
    std::optional<WebsiteProfile> m_profile;
    QString m_editText;
    bool m_busy = false;
    AccountMessage m_message;
};

} // namespace quolm::ui
