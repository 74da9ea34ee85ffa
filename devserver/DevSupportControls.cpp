/*
 * Turns developer requests into direct changes of the demo support data. The handlers check the
 * whole body before they touch stored state, then change the desk and answer with the result.
 * reply, setStatus and setProgress find their customer through accountOf, while storeThenFail
 * takes no account and only arms the desk. reply and setStatus also send an event through
 * published, after the change is stored, so that a client that fetches on hearing it finds the new
 * state.
 */
#include "DevSupportControls.h"

#include "AttachmentFile.h"
#include "DemoData.h"
#include "RealtimeHub.h"
#include "RouteGroup.h"
#include "SupportRoutes.h"

#include <QHttpServerRequest>
#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace quolm::devserver {

namespace {

using StatusCode = RouteGroup::StatusCode;

const QString accountKey = QStringLiteral("account");

// Every key of body is one of allowed; a misspelt one fails loudly instead
// of silently doing nothing.
bool onlyKeys(const QJsonObject &body, std::initializer_list<const char *> allowed) {
    // Keys compare exactly, case included, so "Account" is refused where "account" is allowed. An
    // empty body passes, since it has no key to object to.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char *key) { return it.key() == QLatin1String(key); }))
            return false;
    }
    return true;
}

QHttpServerResponse accountNotFound() {
    return RouteGroup::error(QStringLiteral("ACCOUNT_NOT_FOUND"), StatusCode::NotFound);
}

} // namespace

DevSupportControls::DevSupportControls(DemoData &data, RealtimeHub &realtime)
    : m_data(data)
    , m_realtime(realtime) {}

// Only an absent key selects the default customer. toString() gives an empty string for anything
// that is not text, so an "account" of 7, null or "" yields null, and the caller answers with a
// 404 instead of acting on the wrong customer.
const AuthAccount *DevSupportControls::accountOf(const QJsonObject &body) const {
    const QJsonValue named = body.value(accountKey);
    if (named.isUndefined())
        return m_data.auth().profileAccount(QStringLiteral("client"));
    return named.toString().isEmpty() ? nullptr : m_data.auth().accountById(named.toString());
}

// The returned object becomes the "event" part of the caller's answer, so a test can see which
// event was sent and how many sockets the hub counted for it.
QJsonObject DevSupportControls::published(const QString &accountId, const QJsonObject &event) {
    const RealtimeHub::Delivery delivery = m_realtime.publish(accountId, event);
    return {{QStringLiteral("id"), delivery.id}, {QStringLiteral("delivered"), delivery.sockets}};
}

// Stores the files first, then the message that carries their records, and publishes last. All
// refusals come before the first write, so a rejected reply leaves no attachment and no newly
// opened conversation behind.
QHttpServerResponse DevSupportControls::reply(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QString usage =
        QStringLiteral(
            "the body must be {\"account\"?, \"message\"?: text, \"attachments\"?: up to %1 of {\"name\", "
            "\"data\": "
            "Base64} or {\"sample\": \"png\"|\"pdf\", \"name\"?}}, with a message or an attachment")
            .arg(SupportRoutes::maxAttachments);
    const QJsonValue text = body ? body->value(QLatin1String("message")) : QJsonValue();
    const QJsonValue files = body ? body->value(QLatin1String("attachments")) : QJsonValue();
    // The test for a body must stay first, because onlyKeys dereferences it. Absent fields read as
    // an empty text or array and pass the size checks, but an explicit null is neither undefined
    // nor of the right type and is refused. The length limit counts the text as sent, outer blanks
    // included. Trimming only decides whether there is a message: "  " is refused alone but
    // accepted with an attachment.
    if (!body || !onlyKeys(*body, {"account", "message", "attachments"}) ||
        (!text.isUndefined() && !text.isString()) || (!files.isUndefined() && !files.isArray()) ||
        files.toArray().size() > SupportRoutes::maxAttachments ||
        text.toString().size() > SupportRoutes::maxMessageLength ||
        (text.toString().trimmed().isEmpty() && files.toArray().isEmpty()))
        return RouteGroup::invalidRequest(usage);
    const AuthAccount *account = accountOf(*body);
    if (!account)
        return accountNotFound();

    // Every file is checked before anything is stored.
    std::vector<AttachmentFile> checkedFiles;
    for (const QJsonValue &entry : files.toArray()) {
        AttachmentFile::Checked checked = AttachmentFile::fromEntry(entry);
        // One refused file ends the whole reply with its own code, status and reason. Files
        // accepted before it exist only in checkedFiles and are dropped with it.
        if (const auto *refusal = std::get_if<AttachmentFile::Refusal>(&checked))
            return RouteGroup::error(refusal->code, StatusCode(refusal->status), refusal->why);
        checkedFiles.push_back(std::move(std::get<AttachmentFile>(checked)));
    }
    SupportDesk &desk = m_data.support();
    QJsonArray records;
    // The records keep the order of the request. The bytes are handed over by move, so they must
    // not be read from checkedFiles afterwards.
    for (AttachmentFile &file : checkedFiles)
        records.append(
            desk.attachments().add(account->id, file.name, file.mime, std::move(file.bytes), false).record());
    // Staff can reach out first: a customer without a conversation gets one.
    SupportBook::Conversation &conversation = desk.book().open(account->id, desk.nowIso());
    // The reply is signed by the agent who holds the conversation. One that is waiting, or has no
    // name set, gets the default agent.
    const QString agent =
        conversation.status == SupportBook::handling && !conversation.assignedSupportDisplayName.isEmpty()
            ? conversation.assignedSupportDisplayName
            : SupportDesk::defaultAgent;
    const QJsonObject stored =
        desk.book()
            .append(conversation, QStringLiteral("staff"), agent, text.toString(), records, desk.nowIso())
            .json();
    // A braced list is evaluated from left to right, so the conversation is read after the append
    // and the event goes out last.
    return RouteGroup::json({{QStringLiteral("ok"), true},
                             {QStringLiteral("conversation"), conversation.json()},
                             {QStringLiteral("message"), stored},
                             {QStringLiteral("event"),
                              published(account->id, SupportRoutes::messageEvent(conversation.id, stored))}});
}

// Changes only a conversation that already exists; unlike reply, it does not open one.
QHttpServerResponse DevSupportControls::setStatus(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QString status = body ? body->value(QLatin1String("status")).toString() : QString();
    const QJsonValue agent = body ? body->value(QLatin1String("assignedSupportDisplayName")) : QJsonValue();
    const bool handling = status == SupportBook::handling;
    // A status that is not text reads as empty and matches neither value. The agent rule depends
    // on the status: "handling" needs a name that is not blank, while "waiting" must not have the
    // key at all, so even a null name is refused there.
    if (!body || !onlyKeys(*body, {"account", "status", "assignedSupportDisplayName"}) ||
        (!handling && status != SupportBook::waiting) ||
        (handling ? agent.toString().trimmed().isEmpty() : !agent.isUndefined()))
        return RouteGroup::invalidRequest(QStringLiteral(
            "the body must be {\"account\"?, \"status\": \"handling\", "
            "\"assignedSupportDisplayName\": name} or {\"account\"?, \"status\": \"waiting\"}"));
    const AuthAccount *account = accountOf(*body);
    if (!account)
        return accountNotFound();
    SupportBook::Conversation *conversation = m_data.support().book().of(account->id);
    if (!conversation)
        return SupportRoutes::conversationNotFound();
    conversation->status = status;
    // Going back to waiting clears the name, so no earlier agent stays attached to the
    // conversation.
    conversation->assignedSupportDisplayName = handling ? agent.toString().trimmed() : QString();
    // The event carries just the conversation's id, not its new status, so a listener has to fetch
    // the conversation to learn what changed.
    const QJsonObject event{{QStringLiteral("type"), QStringLiteral("support.conversation.updated")},
                            {QStringLiteral("supportConversationId"), conversation->id}};
    return RouteGroup::json({{QStringLiteral("ok"), true},
                             {QStringLiteral("conversation"), conversation->json()},
                             {QStringLiteral("event"), published(account->id, event)}});
}

QHttpServerResponse DevSupportControls::setProgress(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QJsonValue failure = body ? body->value(QLatin1String("failure")) : QJsonValue();
    const QJsonValue items = body ? body->value(QLatin1String("items")) : QJsonValue();
    // Absent and null differ here: an absent "failure" keeps the present setting, null switches it
    // off.
    const bool failureValid =
        failure.isUndefined() || failure.isNull() || failure == QJsonValue(404) || failure == QJsonValue(500);
    const QString itemsProblem = items.isUndefined() ? QString() : SupportProgress::problem(items);
    if (!body || !onlyKeys(*body, {"account", "items", "failure"}) || !failureValid ||
        !itemsProblem.isEmpty())
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"account\"?, \"items\"?: [{\"id\", \"status\", \"updatedAt\", "
                           "\"financial\"?: [...]}], \"failure\"?: null|404|500} %1")
                .arg(itemsProblem));
    SupportProgress &progress = m_data.support().progress();
    const AuthAccount *account = accountOf(*body);
    // The account matters only when items are set or the body names one, so a failure alone can be
    // set even if there is no default customer. The lookup result is checked before either setter
    // runs, so a 404 changes nothing.
    if (!items.isUndefined() || body->contains(accountKey)) {
        if (!account)
            return accountNotFound();
    }
    if (!items.isUndefined())
        progress.setItems(account->id, items.toArray());
    // The failure is set without an account, so it is not tied to the customer in the body.
    if (!failure.isUndefined())
        progress.setFailure(failure.isNull()         ? SupportProgress::Failure::None
                            : failure.toInt() == 404 ? SupportProgress::Failure::NotFound
                                                     : SupportProgress::Failure::ServerError);
    // Read back from the progress store, so the answer shows the failure in force even when the
    // body did not mention it.
    const SupportProgress::Failure now = progress.failure();
    QJsonObject answer{{QStringLiteral("ok"), true},
                       {QStringLiteral("failure"), now == SupportProgress::Failure::None ? QJsonValue()
                                                   : now == SupportProgress::Failure::NotFound
                                                       ? QJsonValue(404)
                                                       : QJsonValue(500)}};
    // Without an account there is no list to show, and "items" is left out of the answer.
    if (account)
        answer.insert(QStringLiteral("items"), progress.items(account->id));
    return RouteGroup::json(answer);
}

QHttpServerResponse DevSupportControls::storeThenFail(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body || !body->isEmpty())
        return RouteGroup::invalidRequest(QStringLiteral("the body must be {}"));
    // Only arms the desk; no message is stored by this call.
    m_data.support().armStoreThenFail();
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("armed"), true}});
}

} // namespace quolm::devserver
