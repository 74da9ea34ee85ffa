/*
 * Answers the HTTP requests for voice: listing rooms, choosing a room's language, handing out
 * credentials for the room socket, and claiming, keeping or releasing a voice endpoint. Each
 * handler identifies the account first, then checks the room or order, and replies with JSON or an
 * error code. The token handlers and the endpoint claim share the room checks in roomKeyOfRoom(),
 * and both token handlers end in credentials(), whose signature VoiceRoomHub checks on entry.
 * State lives in DemoData and VoiceService; the handlers keep none between requests.
 */
#include "VoiceRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "DemoData.h"
#include "OrderAccess.h"
#include "VoiceService.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>

namespace quolm::devserver {

namespace {

using Method = QHttpServerRequest::Method;

QHttpServerResponse orderWithoutVoice() {
    return RouteGroup::error(QStringLiteral("VOICE_NOT_AVAILABLE"), RouteGroup::StatusCode::Conflict,
                             QStringLiteral("this order has no voice room"));
}

} // namespace

// Both are kept by reference, and the registered handlers capture this, so all three must outlive
// the server's use of the routes.
VoiceRoutes::VoiceRoutes(DemoData &data, VoiceService &voice)
    : m_data(data)
    , m_voice(voice) {}

void VoiceRoutes::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/api/v1/voice/rooms"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return rooms(request); }));
    routeWithArg(server, QStringLiteral("/api/v1/voice/rooms/<arg>/me/preferences"), Method::Patch,
                 [this](const QHttpServerRequest &request) { return setLanguage(request); });
    routeWithArg(server, QStringLiteral("/api/v1/voice/rooms/<arg>/token"), Method::Post,
                 [this](const QHttpServerRequest &request) { return roomToken(request); });
    routeWithArg(server, QStringLiteral("/api/v1/orders/<arg>/voice/token"), Method::Post,
                 [this](const QHttpServerRequest &request) { return orderToken(request); });
    // The captured action points to a string literal, which lives as long as the program, so the
    // handler may use it after the loop has ended.
    for (const char *action : {"claim", "heartbeat", "release"}) {
        server.route(QStringLiteral("/api/v1/voice/endpoint/") + QLatin1String(action), Method::Post,
                     guarded([this, action](const QHttpServerRequest &request) {
                         return endpoint(QLatin1String(action), request);
                     }));
    }
    // DevServer hands the upgraded socket to the room hub.
    routeWebSocket(server, QLatin1String(socketPath),
                   QStringLiteral("open this path as a WebSocket and send {\"type\":\"enter\",...} first"));
}

QHttpServerResponse VoiceRoutes::rooms(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_data.auth(), request);
    if (!account)
        return BearerAuth::refused();
    QJsonArray items;
    for (const VoiceRoomBook::Room &room : m_data.voiceRooms().rooms()) {
        // memberCount comes from the live hub and doesn't create the room, while the rest is the
        // book's data. Rooms that can't be joined are listed too, with canJoin, status and
        // transportReady telling why.
        items.append(QJsonObject{
            {QStringLiteral("id"), room.id},
            {QStringLiteral("name"), room.name},
            {QStringLiteral("roomType"), room.roomType},
            {QStringLiteral("memberCount"), m_voice.rooms().memberCount(room.roomKey)},
            {QStringLiteral("maxMembers"), room.maxMembers},
            {QStringLiteral("status"), room.status},
            {QStringLiteral("permissions"), QJsonObject{{QStringLiteral("canJoin"), room.canJoin}}},
            {QStringLiteral("transportReady"), room.transportReady},
            {QStringLiteral("preferredLanguage"), m_data.voiceRooms().preferredLanguage(account->id, room)},
            {QStringLiteral("defaultLanguage"), room.defaultLanguage},
        });
    }
    return json({{QStringLiteral("items"), items}});
}

QHttpServerResponse VoiceRoutes::setLanguage(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_data.auth(), request);
    if (!account)
        return BearerAuth::refused();
    // Path parts count from zero: in /api/v1/voice/rooms/<arg>, api is 0 and the room id is 4.
    const VoiceRoomBook::Room *room = m_data.voiceRooms().room(pathSegment(request, 4));
    if (!room)
        return error(QStringLiteral("VOICE_ROOM_NOT_FOUND"), StatusCode::NotFound);
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QJsonValue language = body->value(QLatin1String("preferredLanguage"));
    if (!language.isString())
        return invalidRequest(QStringLiteral("the body must be {\"preferredLanguage\": language code}"));
    // Checked before storing, so an unsupported code leaves the earlier choice in place. It has
    // its own error code, apart from the one for a body of the wrong shape.
    if (!VoiceRoomBook::isLanguage(language.toString()))
        return error(QStringLiteral("UNSUPPORTED_LANGUAGE"), StatusCode::BadRequest);
    m_data.voiceRooms().setPreferredLanguage(account->id, room->id, language.toString());
    return json({{QStringLiteral("preferredLanguage"), language}});
}

// Gives the room key or the refusal to send. The first failing check decides: an archived room
// that also forbids joining answers VOICE_ROOM_ARCHIVED, not VOICE_ROOM_FORBIDDEN.
std::variant<QString, QHttpServerResponse> VoiceRoutes::roomKeyOfRoom(const QString &roomId) const {
    const VoiceRoomBook::Room *room = m_data.voiceRooms().room(roomId);
    if (!room)
        return error(QStringLiteral("VOICE_ROOM_NOT_FOUND"), StatusCode::NotFound);
    if (room->status == QLatin1String("archived"))
        return error(QStringLiteral("VOICE_ROOM_ARCHIVED"), StatusCode::Conflict);
    if (!room->canJoin)
        return error(QStringLiteral("VOICE_ROOM_FORBIDDEN"), StatusCode::Forbidden,
                     QStringLiteral("this account may not join the room"));
    if (!room->transportReady)
        return error(QStringLiteral("VOICE_TRANSPORT_NOT_READY"), StatusCode::Conflict,
                     QStringLiteral("desktop voice cannot be served for this room"));
    return room->roomKey;
}

// Anything but "room" is looked up as an order, so the caller must have checked the type already.
// The order is searched under this account, and a missing voiceAvailable counts as false.
std::variant<QString, QHttpServerResponse>
VoiceRoutes::roomKeyOf(const AuthAccount &account, const VoiceEndpointBook::Context &context) const {
    if (context.type == QLatin1String("room"))
        return roomKeyOfRoom(OrderBook::idText(context.id));
    const std::optional<QJsonObject> order = m_data.orders().find(account.id, OrderBook::idText(context.id));
    if (!order)
        return orderNotFound();
    if (!order->value(QLatin1String("voiceAvailable")).toBool())
        return orderWithoutVoice();
    return VoiceRoomBook::orderRoomKey(*order);
}

// Callers must have settled access already, as this only signs. A missing signer is therefore
// reported after a refused room or order, not instead of it.
QHttpServerResponse VoiceRoutes::credentials(const AuthAccount &account, const QString &roomKey) const {
    if (!m_data.voice().signerConfigured)
        return error(QStringLiteral("VOICE_SIGNER_NOT_CONFIGURED"), StatusCode::ServiceUnavailable);
    // The number goes out as text, and the signature is made for that text and the room key, the
    // same pair VoiceRoomHub::enter() hands to the check.
    const QString userId = QString::number(account.userId);
    return json(
        {{QStringLiteral("voice"), QJsonObject{
                                       {QStringLiteral("sdkAppId"), double(VoiceRoomHub::sdkAppId)},
                                       {QStringLiteral("userId"), userId},
                                       {QStringLiteral("userSig"), m_voice.signer().sign(userId, roomKey)},
                                       {QStringLiteral("strRoomId"), roomKey},
                                   }}});
}

QHttpServerResponse VoiceRoutes::orderToken(const QHttpServerRequest &request) {
    // The order id is part 3 of the path here, after api, v1 and orders. A refusal carries the
    // finished response, so it must be returned before the order or account is used.
    OrderAccess access = OrderAccess::check(m_data.auth(), m_data.orders(), request, 3);
    if (access.refusal)
        return std::move(*access.refusal);
    if (!access.order.value(QLatin1String("voiceAvailable")).toBool())
        return orderWithoutVoice();
    return credentials(*access.account, VoiceRoomBook::orderRoomKey(access.order));
}

QHttpServerResponse VoiceRoutes::roomToken(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_data.auth(), request);
    if (!account)
        return BearerAuth::refused();
    // Unlike an order's, a listed room's access doesn't depend on who asks, so the account is
    // needed only for signing.
    std::variant<QString, QHttpServerResponse> key = roomKeyOfRoom(pathSegment(request, 4));
    if (auto *refusal = std::get_if<QHttpServerResponse>(&key))
        return std::move(*refusal);
    return credentials(*account, std::get<QString>(key));
}

// Once the account is known, every outcome is recorded in the endpoint book, refusals included. A
// request without a valid account is turned away unrecorded.
QHttpServerResponse VoiceRoutes::endpoint(const QString &action, const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_data.auth(), request);
    if (!account)
        return BearerAuth::refused();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    // Built even without a usable body, with an empty type and an undefined id, so that the
    // refusal below has a context to record.
    const VoiceEndpointBook::Context context{
        body ? body->value(QLatin1String("contextType")).toString() : QString(),
        body ? body->value(QLatin1String("contextId")) : QJsonValue(QJsonValue::Undefined)};
    VoiceEndpointBook &book = m_voice.endpoints();
    // Only writes the record; each caller must still return the matching response itself.
    const auto refuse = [&](int status, const QString &code) {
        book.record(action, account->id, context, {status, {{QStringLiteral("error"), code}}});
    };
    // An id is non-empty text or a whole number: "7" and 7 pass, while "", 1.5 and a missing id
    // don't.
    const bool validId = (context.id.isString() && !context.id.toString().isEmpty()) ||
                         (context.id.isDouble() && context.id.toDouble() == double(context.id.toInteger()));
    if (!body || (context.type != QLatin1String("order") && context.type != QLatin1String("room")) ||
        !validId) {
        refuse(400, QStringLiteral("INVALID_REQUEST"));
        return invalidRequest(
            QStringLiteral("the body must be {\"contextType\": \"order\"|\"room\", \"contextId\": id}"));
    }
    // Comes after the body check, so a malformed request gets 400 even when no coordinator is
    // configured.
    if (!m_data.voice().coordinatorConfigured) {
        refuse(503, QStringLiteral("VOICE_ENDPOINT_UNAVAILABLE"));
        return error(QStringLiteral("VOICE_ENDPOINT_UNAVAILABLE"), StatusCode::ServiceUnavailable);
    }
    VoiceEndpointBook::Answer answer;
    if (action == QLatin1String("claim")) {
        // Only a claim looks up the room or order. A heartbeat or release goes straight to the
        // book, so an endpoint can still be given up after its room was archived.
        std::variant<QString, QHttpServerResponse> key = roomKeyOf(*account, context);
        if (auto *refusal = std::get_if<QHttpServerResponse>(&key)) {
            // The code is read back from the response body so that the record matches what the
            // client receives. This must come before the move, which gives the response away.
            refuse(
                int(refusal->statusCode()),
                QJsonDocument::fromJson(refusal->data()).object().value(QLatin1String("error")).toString());
            return std::move(*refusal);
        }
        answer = book.claim(account->id, account->userId, context, std::get<QString>(key));
    } else if (action == QLatin1String("heartbeat")) {
        answer = book.heartbeat(account->id, account->userId, context);
    } else {
        // Release is what remains, since registerRoutes() passes no action beyond claim, heartbeat
        // and release.
        answer = book.release(account->id, account->userId, context);
    }
    // The book's own answer is recorded and sent with the same status and body, whether or not it
    // granted the request.
    book.record(action, account->id, context, answer);
    return json(answer.body, StatusCode(answer.status));
}

} // namespace quolm::devserver
