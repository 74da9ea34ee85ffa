/*
 * Answers the customer's support requests out of the state held by SupportDesk. Each handler first
 * resolves the bearer token to an account and then looks things up under that account's id, which
 * keeps accounts apart. The usual path is to create the conversation, upload files naming it, then
 * send a message that lists the upload ids; the send is stored first and then announced through
 * RealtimeHub. Sends and uploads remember the client request id, so a repeat is answered from what
 * was stored.
 */
#include "SupportRoutes.h"

#include "AttachmentFile.h"
#include "AuthState.h"
#include "BearerAuth.h"
#include "RealtimeHub.h"
#include "SupportDesk.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QUrlQuery>

namespace quolm::devserver {

namespace {

// Segment 4 of /api/v1/support/conversations/{id}/... and /api/v1/support/attachments/{id}.
constexpr int idSegment = 4;

const QString clientRequestIdKey = QStringLiteral("clientRequestId");

// A client request id: a non-empty string.
QString requestIdOf(const QJsonObject &body) {
    // A missing or non-string value comes out empty, so callers need only test isEmpty.
    return body.value(clientRequestIdKey).toString();
}

QHttpServerResponse requestIdMissing() {
    return RouteGroup::invalidRequest(QStringLiteral("\"clientRequestId\" must be a non-empty string"));
}

} // namespace

// The three objects are held by reference and must outlive the routes.
SupportRoutes::SupportRoutes(const AuthState &auth, SupportDesk &desk, RealtimeHub &realtime)
    : m_auth(auth)
    , m_desk(desk)
    , m_realtime(realtime) {}

// The handlers capture this, so the object has to live as long as the server may call them. Routes
// with an <arg> do not pass it on: the handlers take the id from the request path through
// idSegment, which therefore has to match the patterns here.
void SupportRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/support/conversations"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return list(request); }));
    server.route(QStringLiteral("/api/v1/support/conversations"), Method::Post,
                 guarded([this](const QHttpServerRequest &request) { return create(request); }));
    routeWithArg(server, QStringLiteral("/api/v1/support/conversations/<arg>/messages"), Method::Get,
                 [this](const QHttpServerRequest &request) { return messages(request); });
    routeWithArg(server, QStringLiteral("/api/v1/support/conversations/<arg>/messages"), Method::Post,
                 [this](const QHttpServerRequest &request) { return send(request); });
    routeWithArg(server, QStringLiteral("/api/v1/support/conversations/<arg>/read"), Method::Post,
                 [this](const QHttpServerRequest &request) { return read(request); });
    server.route(QStringLiteral("/api/v1/support/attachments"), Method::Post,
                 guarded([this](const QHttpServerRequest &request) { return upload(request); }));
    routeWithArg(server, QStringLiteral("/api/v1/support/attachments/<arg>"), Method::Get,
                 [this](const QHttpServerRequest &request) { return download(request); });
    server.route(QStringLiteral("/api/v1/support/workspace/customer-progress"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return progress(request); }));
}

QHttpServerResponse SupportRoutes::conversationNotFound() {
    return error(QStringLiteral("CONVERSATION_NOT_FOUND"), StatusCode::NotFound);
}

// Carries the id and sequence but not the text. A listener that hears of sequence 7 can fetch it
// by asking for the messages with afterSequence=6.
QJsonObject SupportRoutes::messageEvent(const QString &conversationId, const QJsonObject &message) {
    return {{QStringLiteral("type"), QStringLiteral("support.message.created")},
            {QStringLiteral("supportConversationId"), conversationId},
            {QStringLiteral("messageId"), message.value(QLatin1String("id"))},
            {QStringLiteral("sequence"), message.value(QLatin1String("sequence"))}};
}

QHttpServerResponse SupportRoutes::list(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    QJsonArray items;
    // An account without a conversation gets an empty list, not an error.
    if (const SupportBook::Conversation *conversation = m_desk.book().of(account->id))
        items.append(conversation->json());
    return json({{QStringLiteral("items"), items}});
}

QHttpServerResponse SupportRoutes::create(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    // The id is required but not remembered here; opening is repeatable by itself, since the
    // account's existing conversation is returned.
    if (requestIdOf(*body).isEmpty())
        return requestIdMissing();
    // An account has one pre-sales conversation: any create, a retry or a
    // second device's, answers the one there is.
    bool created = false;
    // open sets created only to tell the two cases apart: a new conversation is answered Created,
    // an existing one Ok.
    const SupportBook::Conversation &conversation =
        m_desk.book().open(account->id, m_desk.nowIso(), &created);
    return json({{QStringLiteral("conversation"), conversation.json()}},
                created ? StatusCode::Created : StatusCode::Ok);
}

QHttpServerResponse SupportRoutes::messages(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const SupportBook::Conversation *conversation =
        m_desk.book().find(account->id, pathSegment(request, idSegment));
    if (!conversation)
        return conversationNotFound();
    // Sequences start at 1, so 0 returns the whole conversation.
    qint64 after = 0;
    const QUrlQuery query = request.query();
    if (query.hasQueryItem(QStringLiteral("afterSequence"))) {
        const QString text = query.queryItemValue(QStringLiteral("afterSequence"), QUrl::FullyDecoded);
        bool ok = false;
        after = text.toLongLong(&ok);
        // toLongLong reports failure for empty text, "1.5" and numbers too large for 64 bits. It
        // accepts signs, so "-1" needs the range check and "+5" the explicit test.
        if (!ok || after < 0 || text.startsWith(QLatin1Char('+')))
            return invalidRequest(QStringLiteral("\"afterSequence\" must be a whole number from 0"));
    }
    QJsonArray items;
    for (const SupportBook::Message &message : conversation->messages) {
        // Strictly greater, so a client passes the last sequence it has: with messages 1 to 5,
        // afterSequence=3 gives 4 and 5.
        if (message.sequence > after)
            items.append(message.json());
    }
    return json({{QStringLiteral("items"), items}});
}

// Settles only who is sending; sendAs does the rest for an account already known.
QHttpServerResponse SupportRoutes::send(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    return sendAs(*account, request);
}

// Every check comes before the append, so a refused send stores nothing and leaves its request id
// free for a corrected attempt. The lookup of an earlier send comes before the checks of text and
// files: a known id gets the stored message back whatever else the body now holds.
QHttpServerResponse SupportRoutes::sendAs(const AuthAccount &account, const QHttpServerRequest &request) {
    SupportBook::Conversation *conversation = m_desk.book().find(account.id, pathSegment(request, idSegment));
    if (!conversation)
        return conversationNotFound();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QString requestId = requestIdOf(*body);
    if (requestId.isEmpty())
        return requestIdMissing();
    // A retry finds what its first attempt stored, even when that attempt
    // was answered as failed, and stores nothing new.
    if (const auto sent = conversation->sends.constFind(requestId); sent != conversation->sends.cend())
        return json({{QStringLiteral("message"), conversation->bySequence(*sent)->json()}});

    // The text may be absent, because a message can consist of files alone; the test for an empty
    // message follows once the files are resolved.
    const QJsonValue text = body->value(QLatin1String("message"));
    const QJsonValue files = body->value(QLatin1String("attachments"));
    if ((!text.isUndefined() && !text.isString()) || (!files.isUndefined() && !files.isArray()))
        return invalidRequest(QStringLiteral(
            "the body must be {\"message\": text, \"clientRequestId\", \"attachments\"?: [...]}"));
    // Five files pass, a sixth is refused before any of them is looked up.
    if (files.toArray().size() > maxAttachments)
        return error(QStringLiteral("TOO_MANY_ATTACHMENTS"), StatusCode::BadRequest,
                     QStringLiteral("a message carries at most %1 files").arg(maxAttachments));
    QJsonArray records;
    for (const QJsonValue &file : files.toArray()) {
        // A file may be named by an object with an "id", such as an upload's answer, or by the
        // bare id string.
        const QString id = file.isObject() ? file[QLatin1String("id")].toString() : file.toString();
        const SupportAttachments::Attachment *attachment = m_desk.attachments().find(account.id, id);
        // Being able to download a file is not enough to send it: files that came from staff
        // belong to the account too, but are refused here.
        if (!attachment || !attachment->uploadedByCustomer)
            return error(QStringLiteral("ATTACHMENT_NOT_FOUND"), StatusCode::BadRequest,
                         QStringLiteral("every attachment must be one of this account's uploads"));
        records.append(attachment->record());
    }
    // Text of spaces alone counts as empty unless a file comes with it. The trimming is only for
    // this test; the text is stored as it was sent.
    if (text.toString().trimmed().isEmpty() && records.isEmpty())
        return error(QStringLiteral("MESSAGE_REQUIRED"), StatusCode::BadRequest);
    // Measured on the untrimmed text in UTF-16 units, so 4000 still passes and an emoji outside
    // the basic plane counts as two.
    if (text.toString().size() > maxMessageLength)
        return error(QStringLiteral("MESSAGE_TOO_LONG"), StatusCode::BadRequest,
                     QStringLiteral("a message is at most %1 characters").arg(maxMessageLength));

    // Taken as JSON once, so the remembered sequence, the event and the answer all describe the
    // same stored message.
    const QJsonObject stored = m_desk.book()
                                   .append(*conversation, QStringLiteral("client"), account.displayName,
                                           text.toString(), records, m_desk.nowIso())
                                   .json();
    // Must come before the armed failure below: a client told that its send failed retries with
    // the same id, and only this entry keeps the message from being stored twice.
    conversation->sends.insert(requestId, stored.value(QLatin1String("sequence")).toInteger());
    m_realtime.publish(account.id, messageEvent(conversation->id, stored));
    // Taking the flag also clears it, so one send fails and the next succeeds. Refused sends and
    // retries return earlier and leave it armed. The event has already gone out, so sockets hear
    // of the message even though the sender sees an error.
    if (m_desk.takeStoreThenFail())
        return error(
            QStringLiteral("DEV_FAULT"), StatusCode::InternalServerError,
            QStringLiteral("the message was stored; /dev/support/store-then-fail answers it as failed"));
    return json({{QStringLiteral("message"), stored}}, StatusCode::Created);
}

QHttpServerResponse SupportRoutes::read(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    SupportBook::Conversation *conversation =
        m_desk.book().find(account->id, pathSegment(request, idSegment));
    if (!conversation)
        return conversationNotFound();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    // Searched within this conversation only, so the id of a message elsewhere is refused like an
    // unknown one.
    const SupportBook::Message *through =
        conversation->message(body->value(QLatin1String("throughMessageId")).toString());
    if (!through)
        return error(QStringLiteral("MESSAGE_NOT_FOUND"), StatusCode::BadRequest,
                     QStringLiteral("\"throughMessageId\" must be the id of a message of this conversation"));
    // A mark never moves back: a late marking of an older message keeps the newer one.
    conversation->readThrough = std::max(conversation->readThrough, through->sequence);
    // Counted after the mark has moved, so the client gets the number that now holds. With the
    // mark at 5, a late request for message 3 changes nothing and reports the same count.
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("unreadCount"), conversation->unreadCount()}});
}

// A known request id is answered before the conversation and the data are looked at, so a retry
// gets the first attempt's record without a second decoding or a second copy.
QHttpServerResponse SupportRoutes::upload(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QString requestId = requestIdOf(*body);
    if (requestId.isEmpty())
        return requestIdMissing();
    SupportAttachments &attachments = m_desk.attachments();
    if (const SupportAttachments::Attachment *earlier = attachments.uploaded(account->id, requestId))
        return json(earlier->record());
    // The conversation only has to exist for this account. The file itself is stored under the
    // account, and joins a message when a send names its id.
    if (!m_desk.book().find(account->id, body->value(QLatin1String("conversationId")).toString()))
        return conversationNotFound();
    AttachmentFile::Checked checked =
        AttachmentFile::fromBase64(body->value(QLatin1String("name")), body->value(QLatin1String("data")));
    // The refusal brings its own code, status and reason, which are passed on to the client
    // unchanged.
    if (const auto *refusal = std::get_if<AttachmentFile::Refusal>(&checked))
        return error(refusal->code, StatusCode(refusal->status), refusal->why);
    AttachmentFile &file = std::get<AttachmentFile>(checked);
    // The bytes are moved out, so file.bytes must not be read after this. The final true marks the
    // file as the customer's upload, which sendAs demands of every attachment.
    const SupportAttachments::Attachment &stored =
        attachments.add(account->id, file.name, file.mime, std::move(file.bytes), true);
    // Possible only now that the file has its id. Without it, a retried upload would be stored as
    // another file.
    attachments.rememberUpload(account->id, requestId, stored.id);
    return json(stored.record(), StatusCode::Created);
}

QHttpServerResponse SupportRoutes::download(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const SupportAttachments::Attachment *attachment =
        m_desk.attachments().find(account->id, pathSegment(request, idSegment));
    if (!attachment)
        return error(QStringLiteral("ATTACHMENT_NOT_FOUND"), StatusCode::NotFound);
    // Sends the raw bytes with the stored type as the content type, not JSON like the other
    // answers.
    return QHttpServerResponse(attachment->mime.toLatin1(), attachment->bytes);
}

QHttpServerResponse SupportRoutes::progress(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    // The failure setting is one for the whole server, not per account, and is consulted only
    // after the token has been accepted.
    switch (m_desk.progress().failure()) {
    case SupportProgress::Failure::NotFound:
        // As a server without the feature answers: the client then hides the panel.
        return error(QStringLiteral("NOT_FOUND"), StatusCode::NotFound);
    case SupportProgress::Failure::ServerError:
        return error(QStringLiteral("SUPPORT_PROGRESS_FAILED"), StatusCode::InternalServerError,
                     QStringLiteral("switched to failing through /dev/support/progress"));
    case SupportProgress::Failure::None:
        break;
    }
    // An account without cases gets an empty list here, which differs from the 404 of a server
    // without the feature.
    return json({{QStringLiteral("items"), m_desk.progress().items(account->id)}});
}

} // namespace quolm::devserver
