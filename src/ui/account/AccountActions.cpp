/*
 * Carries out the account changes a person starts: saving the display name, linking Google and
 * unlinking it. Each action checks the store, calls begin() to mark it busy, sends an authorized
 * request, writes the result to the store and ends in finish(). The busy flag in the store keeps a
 * second action from starting meanwhile. After each await an action checks that this object still
 * exists and that the session generation is unchanged; otherwise it leaves the store alone.
 */
#include "ui/account/AccountActions.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/account/AccountStore.h"
#include "ui/net/CoreApi.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {
namespace {

const QString google = QStringLiteral("google");

// What a failed action shows in its "{error}".
QString shownCode(const QString &code) {
    // finish() takes an empty text as success, so a failure without a code must not stay empty.
    return code.isEmpty() ? QStringLiteral("UNKNOWN") : code;
}

} // namespace

AccountActions::AccountActions(CoreApi &api, AccountStore &store, PageOpener openPage, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_openPage(std::move(openPage)) {}

bool AccountActions::canSaveDisplayName() const {
    const QString name = m_store.editText().trimmed();
    // Compares the trimmed text: with "Ann" as the current name, " Ann " is no change and cannot
    // be saved.
    return !m_store.busy() && name.size() >= minDisplayNameLength && name != m_store.displayName();
}

bool AccountActions::canLinkGoogle() const {
    const std::optional<WebsiteProfile> &profile = m_store.websiteProfile();
    // Null while no profile is loaded or when the profile does not list Google as linkable.
    const LinkableProvider *provider = profile ? profile->linkable(google) : nullptr;
    return !m_store.busy() && provider && provider->bindingAvailable;
}

bool AccountActions::googleLinked() const {
    const std::optional<WebsiteProfile> &profile = m_store.websiteProfile();
    return profile && profile->identity(google);
}

// The generation returned stands for the session the action began in; finish() needs it to tell
// whether that session is still current.
quint64 AccountActions::begin() {
    m_store.setBusy(true);
    m_store.setMessage({});
    return m_api.sessionGeneration();
}

void AccountActions::finish(quint64 generation, const QString &failureKey, const QString &failure) {
    // After a session change the store is no longer this action's to write, so even the busy flag
    // is left as it is.
    if (generation != m_api.sessionGeneration())
        return;
    // On success the message the action has already set stays.
    if (!failure.isEmpty())
        m_store.setMessage(AccountMessage::failed(failureKey, failure));
    m_store.setBusy(false);
}

QCoro::Task<> AccountActions::saveDisplayName() {
    // The coroutine can outlive this object, so no member may be touched after an await until self
    // has been checked.
    const QPointer<AccountActions> self(this);
    const QString name = m_store.editText().trimmed();
    if (m_store.busy() || name.size() < minDisplayNameLength)
        co_return;
    const quint64 generation = begin();
    QString failure;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("displayName"), name);
        RequestOptions options = RequestOptions::postJson(body);
        // postJson() supplies the JSON body; only the method differs.
        options.method = "PATCH";
        auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/account/profile"), std::move(options));
        const HttpResponse response = co_await std::move(request);
        // Returns past finish(), which needs a living object and would do nothing for an older
        // generation.
        if (!self || generation != m_api.sessionGeneration())
            co_return;
        if (!response.ok())
            throw response.refusal(QStringLiteral("DISPLAY_NAME_UPDATE_FAILED"));
        const QJsonValue saved = response.json()
                                     .value(QLatin1StringView("profile"))
                                     .toObject()
                                     .value(QLatin1StringView("displayName"));
        // The name in the reply wins over the one typed; without a string there, the name sent is
        // shown.
        m_store.showDisplayName(saved.isString() ? saved.toString() : name);
        // What the website now says follows; a failed read keeps the name shown.
        runDetached(m_store.loadWebsiteProfile(), [](const QString &) {});
        m_store.setMessage(AccountMessage::text(QStringLiteral("profile.updated")));
    } catch (...) {
        failure = shownCode(currentFailureCode());
    }
    // A request can also throw after this object is gone, and that path comes here without the
    // check above.
    if (self)
        finish(generation, QStringLiteral("profile.updateFailed"), failure);
}

QCoro::Task<> AccountActions::linkGoogle() {
    const QPointer<AccountActions> self(this);
    if (!canLinkGoogle())
        co_return;
    const quint64 generation = begin();
    QString failure;
    try {
        RequestOptions options;
        options.method = "POST";
        auto request = m_api.authorizedRequest(QStringLiteral("/api/v1/account/social/google/begin"),
                                               std::move(options));
        const HttpResponse response = co_await std::move(request);
        if (!self || generation != m_api.sessionGeneration())
            co_return;
        if (!response.ok())
            throw response.refusal(QStringLiteral("GOOGLE_BIND_FAILED"));
        const QJsonValue url = response.json().value(QLatin1StringView("authorizationUrl"));
        // Without an address there is no page to open, so a missing, non-string or empty value
        // fails the action.
        if (!url.isString() || url.toString().isEmpty())
            throw Failure(QStringLiteral("AUTH_PROVIDER_NOT_READY"));
        auto opened = m_openPage(QUrl(url.toString()));
        co_await std::move(opened);
        if (!self || generation != m_api.sessionGeneration())
            co_return;
        // Opening the page only starts the linking, so the store gets a hint and its identities
        // stay unchanged here.
        m_store.setMessage(AccountMessage::of(AccountMessage::Kind::GoogleHint));
    } catch (...) {
        failure = shownCode(currentFailureCode());
    }
    if (self)
        finish(generation, QStringLiteral("profile.googleFailed"), failure);
}

QCoro::Task<> AccountActions::unlinkGoogle(PasswordAsker askPassword) {
    const QPointer<AccountActions> self(this);
    if (m_store.busy() || !googleLinked())
        co_return;
    // Taken without begin(): the store is not marked busy while the password is being asked for.
    const quint64 generation = m_api.sessionGeneration();
    auto asked = askPassword();
    std::optional<QString> password = co_await std::move(asked);
    // Another action may have started during the question, so busy is checked again. No password
    // means the person gave none, and the action ends without a message.
    if (!self || !password || generation != m_api.sessionGeneration() || m_store.busy())
        co_return;
    // The generation returned is not needed, as it was just found equal to the one taken before
    // the question.
    begin();
    QString failure;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("password"), *password);
        // Sent once, then dropped.
        password.reset();
        auto request = m_api.authorizedRequest(
            QStringLiteral("/api/v1/account/social/google/reconfirm-unbind"), RequestOptions::postJson(body));
        // Drops this function's own reference to the password before the wait for the reply.
        body = {};
        const HttpResponse response = co_await std::move(request);
        if (!self || generation != m_api.sessionGeneration())
            co_return;
        if (!response.ok())
            throw response.refusal(QStringLiteral("GOOGLE_UNBIND_FAILED"));
        // The reply carries the remaining identities, so googleLinked() follows it without another
        // profile read.
        m_store.replaceIdentities(
            WebsiteProfile::identitiesFromJson(response.json().value(QLatin1StringView("identities"))));
        m_store.setMessage(AccountMessage::text(QStringLiteral("profile.unlinked")));
    } catch (...) {
        failure = shownCode(currentFailureCode());
    }
    if (self)
        finish(generation, QStringLiteral("profile.unlinkFailed"), failure);
}

} // namespace quolm::ui
