/*
 * Holds the account state and tells listeners when it changes. The two loads each fetch one half,
 * the identity or the profile, and write it only if the store still exists and the session
 * generation is the one they started under. Code that can alter the account key or display name
 * notes both values first and passes them to publish, which works out the signals to send; the
 * simpler setters emit changed alone.
 */
#include "ui/account/AccountStore.h"

#include "common/Failure.h"
#include "ui/account/AccountIdentity.h"
#include "ui/net/CoreApi.h"

#include <QPointer>

namespace quolm::ui {

AccountStore::AccountStore(CoreApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api) {}

// The pointer leads into m_profile, so it holds only until the next profile load or reset; don't
// keep it across a co_await.
const WebsiteAccount *AccountStore::websiteAccount() const {
    return m_profile && m_profile->account ? &*m_profile->account : nullptr;
}

QString AccountStore::accountKey() const {
    if (m_identityId)
        return AccountIdentity::accountKey(*m_identityId);
    if (const WebsiteAccount *account = websiteAccount()) {
        if (const std::optional<QString> id = AccountIdentity::idFrom(account->wpUserId))
            return AccountIdentity::accountKey(*id);
    }
    return {};
}

QString AccountStore::displayName() const {
    const WebsiteAccount *account = websiteAccount();
    return account ? account->displayName : QString();
}

void AccountStore::setEditText(const QString &text) {
    if (m_editText == text)
        return;
    m_editText = text;
    Q_EMIT changed();
}

void AccountStore::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void AccountStore::setMessage(const AccountMessage &message) {
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT changed();
}

QCoro::Task<> AccountStore::loadAccountIdentity() {
    // Both are taken before the wait, since the store may be destroyed or the account changed by
    // the time the answer comes. After the wait self must be tested first, because reading m_api
    // goes through this.
    const QPointer<AccountStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/account/profile"));
    const HttpResponse response = co_await std::move(request);
    if (!response.ok())
        throw Failure(QStringLiteral("account-identity"), response.status);
    const QJsonValue wpUserId =
        response.json().value(QLatin1StringView("profile")).toObject().value(QLatin1StringView("wpUserId"));
    const std::optional<QString> id = AccountIdentity::idFrom(wpUserId);
    if (!id)
        throw Failure(QStringLiteral("account-identity"));
    if (!self || generation != m_api.sessionGeneration())
        co_return;
    // Taken before m_identityId changes, so that publish can compare. If the profile had already
    // given "website:7" and the identity is 7 too, no accountKeyChanged goes out.
    const QString key = accountKey();
    const QString name = displayName();
    m_identityId = id;
    publish(key, name);
}

QCoro::Task<> AccountStore::loadWebsiteProfile() {
    const QPointer<AccountStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/account/website-profile"));
    const HttpResponse response = co_await std::move(request);
    if (!response.ok())
        throw Failure(QStringLiteral("account-profile"), response.status);
    if (!self || generation != m_api.sessionGeneration())
        co_return;
    // The old name also decides the edit text below. With "Ann" loaded and "Ann" in the edit text,
    // a reload giving "Anna" changes both; with "Anni" typed, the edit text stays. On the first
    // load both are empty, so the edit text takes the loaded name.
    const QString key = accountKey();
    const QString name = displayName();
    m_profile = WebsiteProfile::fromJson(response.json());
    // A reload when the window comes back must not take away a name the
    // customer is typing: the edit text follows the profile only while it
    // still holds the name the profile gave it.
    if (m_editText == name)
        m_editText = displayName();
    publish(key, name);
}

// Both tasks are created before the first wait, so the requests run side by side. Each has its own
// try block: a failed identity must not keep the profile from being awaited. No member is touched
// after the first wait, which leaves the check for a destroyed store to the callers that go on
// using it.
QCoro::Task<bool> AccountStore::loadBoth() {
    auto identity = loadAccountIdentity();
    auto profile = loadWebsiteProfile();
    try {
        co_await std::move(identity);
    } catch (...) {
        // The key then comes from the website profile.
    }
    try {
        co_await std::move(profile);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AccountStore::loadAfterSignIn() {
    const QPointer<AccountStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    auto loading = loadBoth();
    const bool profileLoaded = co_await std::move(loading);
    // A load for an earlier account may fail late; without this check its message would appear
    // under the new account.
    if (!self || generation != m_api.sessionGeneration())
        co_return;
    if (!profileLoaded)
        setMessage(AccountMessage::of(AccountMessage::Kind::ProfileUnavailable));
}

QCoro::Task<> AccountStore::reloadQuietly() {
    auto loading = loadBoth();
    co_await std::move(loading);
}

void AccountStore::reportServiceDetailsFailed() {
    setMessage(AccountMessage::of(AccountMessage::Kind::ServiceDetailsFailed));
}

void AccountStore::showDisplayName(const QString &name) {
    if (!m_profile || !m_profile->account)
        return;
    const QString key = accountKey();
    const QString previous = displayName();
    m_profile->account->displayName = name;
    publish(key, previous);
}

void AccountStore::replaceIdentities(QList<LinkedIdentity> identities) {
    if (!m_profile)
        return;
    m_profile->identities = std::move(identities);
    Q_EMIT changed();
}

// All fields are cleared before the first signal, so no listener sees a mix of two accounts. If a
// key was known, accountKeyChanged then carries an empty text.
void AccountStore::reset() {
    const QString key = accountKey();
    const QString name = displayName();
    m_identityId.reset();
    m_profile.reset();
    m_editText.clear();
    m_busy = false;
    m_message = {};
    publish(key, name);
}

// Listeners to changed hear first, then those to the key, then those to the name. Call this after
// the fields are written, with the values from before.
void AccountStore::publish(const QString &key, const QString &name) {
    Q_EMIT changed();
    const QString newKey = accountKey();
    if (newKey != key)
        Q_EMIT accountKeyChanged(newKey);
    const QString newName = displayName();
    if (newName != name)
        Q_EMIT displayNameChanged(newName);
}

} // namespace quolm::ui
