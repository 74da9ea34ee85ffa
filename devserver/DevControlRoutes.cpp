/*
 * Serves the HTTP controls under /dev/ that look into or change the state of a demo server while
 * it runs. One static table ties a method and path to a description and a member handler;
 * registerRoutes turns it into routes behind the local-host guard, and index prints the same
 * table, so the list and the routes agree. A handler that takes a body parses it, refuses a bad
 * one before changing anything, then writes to the shared demo data, realtime hub, update release
 * or fault plan. Order changes go out through published() with an event name, so connected clients
 * hear of them. reset() puts those shared objects back together.
 */
#include "DevControlRoutes.h"

#include "DemoData.h"
#include "FaultPlan.h"
#include "OrderGenerator.h"
#include "RealtimeHub.h"
#include "UpdateRelease.h"
#include "VoiceService.h"
#include "common/SafeInteger.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QMetaEnum>

#include <array>

namespace quolm::devserver {

namespace {

// Used both by voiceJson and by setVoice, so the names a caller reads in the answer are the names
// the body accepts.
const QString signerKey = QStringLiteral("signerConfigured");
// The placeholder QHttpServer itself uses for a variable path segment. registerRoutes looks for it
// to choose the kind of route, and index replaces it with something readable, so a table path has
// to spell it exactly like this.
const QString argSegment = QStringLiteral("<arg>");
const QString coordinatorKey = QStringLiteral("coordinatorConfigured");

// Reads the enum's key through Qt's meta-object system and upper-cases it: Method::Get has the key
// "Get" and comes out as "GET". This needs a value that is a single named method; a combination of
// flags has no key and would give an empty string.
QString methodName(QHttpServerRequest::Method method) {
    return QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method)))
        .toUpper();
}

// The caller passes in the settings, so setVoice can answer with the copy it has just stored
// instead of reading it again.
QJsonObject voiceJson(const VoiceSettings &voice) {
    return {{signerKey, voice.signerConfigured}, {coordinatorKey, voice.coordinatorConfigured}};
}

// Shared by storeJson and setStore, so reading and writing the settings cannot drift apart in
// spelling. The comparison in setStore is exact, including case.
const QString storeFailureKey = QStringLiteral("failure");
const QString storeProductsKey = QStringLiteral("products");
const QString storeDelayKey = QStringLiteral("delayMs");

// An unset failure or product count is written as JSON null, the same value setStore takes to
// unset it. Both optionals are tested before they are dereferenced. A count of 0 is a set value
// and shows as 0, not null.
QJsonObject storeJson(const StoreSettings &store) {
    return {
        {storeFailureKey,
         store.failure ? QJsonValue(StoreSettings::failureName(*store.failure)) : QJsonValue()},
        {storeProductsKey, store.productCount ? QJsonValue(*store.productCount) : QJsonValue()},
        {storeDelayKey, store.delayMs},
    };
}

// An empty bridge version is shown as null. This mirrors setAuth, which stores null as an empty
// string, so a caller who sends null reads null back.
QJsonObject authJson(const AuthSettings &auth) {
    return {
        {QStringLiteral("accessExpiresInSeconds"), auth.accessExpiresInSeconds},
        {QStringLiteral("refreshUnavailable"), auth.refreshUnavailable},
        {QStringLiteral("accountAvailable"), auth.accountAvailable},
        {QStringLiteral("bridgeVersion"), auth.bridgeVersion.isEmpty() ? QJsonValue() : auth.bridgeVersion},
        {QStringLiteral("websiteAuthorizationAvailable"), auth.websiteAuthorizationAvailable},
        {QStringLiteral("googleAvailable"), auth.googleAvailable},
    };
}

// Gives the settings as they stand in the account record. The Google label is shown only while an
// account is linked and is null otherwise, whatever text the record may still hold.
QJsonObject accountJson(const AuthAccount &account) {
    const WebsiteProfile &website = account.website;
    QJsonObject settings{
        {QStringLiteral("id"), account.id},
        {QStringLiteral("wpUserId"), website.wpUserId},
        {QStringLiteral("omitIdentityWpUserId"), website.omitIdentityWpUserId},
        {QStringLiteral("omitProfileWpUserId"), website.omitProfileWpUserId},
        {QStringLiteral("googleLinked"), website.googleLinked},
        {QStringLiteral("googleLabel"),
         website.googleLinked ? QJsonValue(website.googleLabel) : QJsonValue()},
        {QStringLiteral("bindingAvailable"), website.googleBindingAvailable},
        {QStringLiteral("passwordLoginEnabled"), website.passwordLoginEnabled},
    };
    // The field is left out when no separate identity value was set. A caller can therefore tell
    // "not set" (no field) from "set to null" (field present with null), which setAccount allows
    // because it stores any JSON value.
    if (website.identityWpUserId)
        settings.insert(QStringLiteral("identityWpUserId"), *website.identityWpUserId);
    return settings;
}

} // namespace

// The chat, order and support controls are built on the same demo data and hub as this object, so
// a change made through one is seen by the others. DevChatControls keeps plain references to both,
// so the data and the hub must outlive this object.
DevControlRoutes::DevControlRoutes(DemoData &data, RealtimeHub &realtime, UpdateRelease &updates,
                                   FaultPlan &faults, VoiceService &voice, LoopbackHostGuard local)
    : m_data(data)
    , m_realtime(realtime)
    , m_updates(updates)
    , m_faults(faults)
    , m_local(std::move(local))
    , m_chat(data, realtime)
    , m_orders(data.orders(), realtime)
    , m_support(data, realtime)
    , m_voice(voice)
    , m_voiceRooms(data, voice) {}

// The span points into a function-local static, so it stays valid after the return and for later
// callers. The table is built once, on the first call. Adding a control means adding an entry here
// and its handler; registerRoutes and index pick it up from the table by themselves.
std::span<const DevControlRoutes::Control> DevControlRoutes::controls() {
    using Method = QHttpServerRequest::Method;
    // The size is written by hand and has to match the entries. One entry too many does not
    // compile, but one too few does: the array then ends in a blank entry, which registerRoutes
    // would try to register and index would list. Raise or lower the number together with the
    // entries.
    static const std::array<Control, 40> table{{
        {Method::Get, "/dev/", "This list.", &DevControlRoutes::index},
        {Method::Post, "/dev/reset",
         "Reload the demo state from the fixture file (orders, completions, decisions, the message "
         "histories and what the customer has read of them, the pre-sales conversations with their files "
         "and the support progress); forgets the read markings received, puts the "
         "translator back to \"ok\" without delay or calls, closes every realtime and voice room socket, "
         "forgets the voice rooms, their networks and the endpoint claims, forgets every "
         "ticket and every planned fault.",
         &DevControlRoutes::reset},
        {Method::Post, "/dev/voice",
         "Set what /health reports about voice. Body: {\"signerConfigured\": bool?, "
         "\"coordinatorConfigured\": bool?}.",
         &DevControlRoutes::setVoice},
        {Method::Get, "/dev/voice/state",
         "The simulated voice rooms and the endpoint claims: {\"rooms\": [{\"strRoomId\", \"members\": "
         "[{\"userId\", \"kind\": \"participant\", \"displayName\", \"muted\", \"volume\", \"speaking\"} | "
         "{\"userId\", \"kind\": \"client\", \"publish\", \"muted\", \"microphoneId\"}], \"network\", "
         "\"reconnecting\"}], \"endpoints\": {account: holder}, \"claims\": [every claim, heartbeat and "
         "release call, oldest first], \"reportIntervalMs\"}. ?room=<room key> shows that room alone. A room "
         "appears once anybody enters or a control touches it.",
         &DevControlRoutes::voiceState},
        {Method::Post, "/dev/voice/participant",
         "Body: {\"room\": room key, \"userId\", \"displayName\"?, \"muted\"?: bool, \"volume\"?: 0-100, "
         "\"speaking\"?: bool} adds the participant (present, audio on, not speaking) or changes it; "
         "{\"room\", \"userId\", \"remove\": true} takes it out. The room's sockets hear "
         "remote-user-enter/-exit, "
         "remote-audio-available/-unavailable and speaking. 404 VOICE_ROOM_NOT_FOUND, PARTICIPANT_NOT_FOUND; "
         "409 "
         "PARTICIPANT_IS_CLIENT.",
         &DevControlRoutes::voiceParticipant},
        {Method::Post, "/dev/voice/network",
         "Body: {\"room\"?: room key (left out: every room and rooms made later), \"quality\"?: 0-6, "
         "\"rttMs\"?: 0-60000, \"loss\"?: 0-100, \"interruptSeconds\"?: 0-600, \"reportIntervalMs\"?: "
         "10-60000}. Sets what the network-quality reports say; an interruption sends connection-state "
         "CONNECTING (isReconnecting true), no reports, then CONNECTED after the seconds; the report period "
         "is every room's (default 2000).",
         &DevControlRoutes::voiceNetwork},
        {Method::Post, "/dev/voice/kick",
         "Body: {\"userId\": kit user id, \"reason\"?: text (default \"kick\")}. Every room socket of that "
         "user "
         "gets {\"type\": \"kicked\", \"reason\"} and is closed; 404 VOICE_USER_NOT_FOUND.",
         &DevControlRoutes::voiceKick},
        {Method::Post, "/dev/voice/drop",
         "Body: {\"userId\": kit user id}. Every room socket of that user is cut off with no message, as a "
         "lost network does (the others hear remote-user-exit); {\"ok\": true, \"dropped\": n}; 404 "
         "VOICE_USER_NOT_FOUND.",
         &DevControlRoutes::voiceDrop},
        {Method::Post, "/dev/voice/rooms/<arg>",
         "Body, any of: {\"canJoin\": bool, \"transportReady\": bool, \"status\": text}. Changes that "
         "listed room for every account: the rooms list, its token and the endpoint claim follow at once "
         "(\"archived\" hides it from the client). Answers {\"ok\": true, \"room\": {\"id\", "
         "\"status\", \"canJoin\", \"transportReady\"}}; 404 VOICE_ROOM_NOT_FOUND; 400 INVALID_REQUEST "
         "and nothing changes. /dev/reset brings the fixture's back.",
         &DevControlRoutes::voiceRoom},
        {Method::Post, "/dev/voice/takeover",
         "Body: {\"account\"?: account id (default the first active customer), \"endpointType\"?: text "
         "(default \"browser\"), \"answer\"?: \"inactive\"|401|403|404|409}. Another endpoint claims the "
         "account's "
         "voice (the generation rises); the desktop's heartbeats then answer {\"ok\": true, \"active\": "
         "false, "
         "\"takenOverBy\": {\"endpointType\"}} or that status, until it claims again.",
         &DevControlRoutes::voiceTakeover},
        {Method::Post, "/dev/store",
         "Make the website store's product listing fail, change its size or answer slowly. Body: "
         "{\"failure\": \"status500\"|\"notJson\"|\"object\"|\"redirect\"|null?, \"products\": "
         "0-10000|null?, \"delayMs\": 0-60000?}; null serves the fixture again. The core API's "
         "/api/v1/catalog has the same size and delay; the failure is the listing's alone.",
         &DevControlRoutes::setStore},
        {Method::Post, "/dev/auth",
         "Change the sign-in service. Body: {\"accessExpiresInSeconds\": 1-86400?, \"refreshUnavailable\": "
         "bool?, \"accountAvailable\": bool?, \"bridgeVersion\": string|null?, "
         "\"websiteAuthorizationAvailable\": bool?, \"googleAvailable\": bool?, \"clearRateLimits\": true?}.",
         &DevControlRoutes::setAuth},
        {Method::Post, "/dev/auth/tokens",
         "Expire or revoke every token of a kind. Body: {\"action\": \"expire\"|\"revoke\", \"kind\": "
         "\"access\"|\"refresh\"|\"device\"|\"all\"}.",
         &DevControlRoutes::endTokens},
        {Method::Get, "/dev/auth/calls",
         "The latest calls to /api/v1/auth/, oldest first: {\"calls\": [{\"path\", \"status\", "
         "\"error\"?, \"revoked\"?}]}; no token or password is kept.",
         &DevControlRoutes::authCalls},
        {Method::Post, "/dev/account",
         "Set what the website keeps about an account. Body, all optional: {\"account\": account id "
         "(default the first active customer), \"googleLinked\": bool, \"googleLabel\": string (links "
         "Google with that label), \"bindingAvailable\": bool, \"passwordLoginEnabled\": bool, "
         "\"wpUserId\": any JSON value, served as it is, \"identityWpUserId\": any JSON value, served by "
         "/api/v1/account/profile only, \"omitIdentityWpUserId\": bool, \"omitProfileWpUserId\": bool}. "
         "Answers {\"account\": {...settings}}; 404 ACCOUNT_NOT_FOUND. /dev/reset restores the fixture's.",
         &DevControlRoutes::setAccount},
        {Method::Get, "/dev/realtime",
         "The live channel: {\"sockets\": open sockets, \"accounts\": {account: open sockets}, "
         "\"ticketsIssued\", \"ticketsUnused\"}.",
         &DevControlRoutes::realtimeStatus},
        {Method::Post, "/dev/realtime/emit",
         "Send an event on the live channel. Body: {\"type\": string, \"account\": string?, \"id\"?, "
         "...more fields}; every open socket, or those of \"account\", gets the body without "
         "\"account\", with a new \"id\" when it has none. Answers {\"id\", \"delivered\"}.",
         &DevControlRoutes::emitEvent},
        {Method::Post, "/dev/realtime/drop", "Close every open realtime socket; answers {\"closed\": n}.",
         &DevControlRoutes::dropSockets},
        {Method::Post, "/dev/orders/advance",
         "Body: {\"id\": order id}. Move the order to its next status (PENDING, CONTACT_PENDING, "
         "DISPATCHING, TEAM_READY, "
         "IN_PROGRESS, TARGET_REACHED, AWAITING_CONFIRMATION, COMPLETED) and publish \"order.updated\"; "
         "404 ORDER_NOT_FOUND, 409 ORDER_CANNOT_ADVANCE for a status off that path or at its end.",
         &DevControlRoutes::advanceOrder},
        {Method::Post, "/dev/orders/availability",
         "Switch the orders endpoints on or off (503 SERVICE_UNAVAILABLE). Body: {\"available\": bool}.",
         &DevControlRoutes::setOrdersAvailability},
        {Method::Post, "/dev/orders/status",
         "Body: {\"id\": order id, \"status\": any code, \"statusLabel\": string?}. Put the order in that "
         "status (label, timeline, timestamps as an advance) and publish \"order.updated\"; 404 "
         "ORDER_NOT_FOUND.",
         &DevControlRoutes::setOrderStatus},
        {Method::Post, "/dev/orders/presence",
         "Body: {\"id\": order id, \"member\": display name or place in the team from 0, \"presence\": "
         "string}. Set that team member's presence and publish \"assignment.updated\"; 404 ORDER_NOT_FOUND "
         "or MEMBER_NOT_FOUND.",
         &DevControlRoutes::setMemberPresence},
        {Method::Post, "/dev/orders/team",
         "Body: {\"id\": order id, \"members\": 0-10 of {\"displayName\": text, \"role\"?: text, "
         "\"presence\"?: text}}. Replace the order's team (each member \"ready\", online unless a presence "
         "is given, the role kept beside) and publish \"assignment.updated\"; answers {\"order\"}; 404 "
         "ORDER_NOT_FOUND.",
         &DevControlRoutes::setOrderTeam},
        {Method::Post, "/dev/orders/progress",
         "Body: {\"id\": order id, \"progressPercent\": 0-100}. Set the order's progress alone (status and "
         "team stay) and publish \"order.updated\"; answers {\"order\"}; 404 ORDER_NOT_FOUND.",
         &DevControlRoutes::setOrderProgress},
        {Method::Post, "/dev/orders/create",
         "Body: {\"wooOrderId\"?: whole number (default the next free one), \"packageName\"?: text, "
         "\"status\"?: code (default PENDING)}. Add a new order, id \"so_\" and its number, at the top of "
         "the "
         "demo account's list, without a team and without any event, so a signed-in client does not know "
         "of it until an event about it; answers {\"order\"}; 409 ORDER_ALREADY_EXISTS for a number or "
         "id taken.",
         &DevControlRoutes::createOrder},
        {Method::Post, "/dev/orders/generate",
         "Body: {\"count\": 0-10000}. Replace the demo account's orders with that many made-up ones (numeric "
         "ids from 50001, every status in turn); /dev/reset brings the fixture's back.",
         &DevControlRoutes::generateOrders},
        {Method::Get, "/dev/orders/decisions",
         "The completion decisions received, oldest first: {\"decisions\": [{\"serviceOrderId\", "
         "\"accountId\", \"decision\", \"reason\", \"clientRequestId\", \"status\", \"error\"?, "
         "\"replayed\", \"receivedAt\"}]}.",
         &DevControlRoutes::listDecisions},
        {Method::Post, "/dev/orders/chat",
         "Body: {\"id\": order id, \"teamChatWritable\"?: bool, \"teamChatWritableUntil\"?: ISO 8601 "
         "text|null, \"teamChatReadOnlyReason\"?: text|null, \"supportAvailable\"?: bool}. Change the "
         "order's chat policy silently (no event, no \"updatedAt\"); answers {\"order\"}; 404 "
         "ORDER_NOT_FOUND.",
         &DevControlRoutes::setOrderChat},
        {Method::Post, "/dev/messages/post",
         "Body: {\"order\": order id, \"channel\": \"team\"|\"support\", \"from\": "
         "\"team\"|\"support\"|\"client\", \"message\": text, \"senderDisplayName\"?: text (may be "
         "empty)}. Write into the conversation as the order's first team member (else Kestrel), the "
         "support agent or the customer (under that name when given), whatever the chat policy, and "
         "publish \"message.created\"; answers {\"item\", \"event\": {\"id\", "
         "\"delivered\"}}; 404 ORDER_NOT_FOUND, 400 INVALID_CHANNEL.",
         &DevControlRoutes::postMessage},
        {Method::Post, "/dev/messages/seed",
         "Body: {\"order\": order id, \"channel\": \"team\"|\"support\", \"count\": 1-20000}. "
         "Append that many made-up messages (one word to several paragraphs; Latin, CJK, Cyrillic, Arabic, "
         "emoji), staff and customer in turn, the newest now; the conversation is then read through, and "
         "no event is published. The same count writes the same texts.",
         &DevControlRoutes::seedMessages},
        {Method::Get, "/dev/messages/reads",
         "The read markings accepted, oldest first: {\"reads\": [{\"serviceOrderId\", \"channel\", "
         "\"throughMessageId\" as sent}]}.",
         &DevControlRoutes::listReads},
        {Method::Get, "/dev/translate",
         "The message translator: {\"mode\", \"delayMs\", \"calls\": requests to "
         "/api/v1/messages/translate so far}.",
         &DevControlRoutes::translatorStatus},
        {Method::Post, "/dev/translate",
         "Body: {\"mode\": \"ok\"|\"fail\"|\"wrong-language\"|\"blank\", \"delayMs\"?: 0-60000 "
         "(left out: kept)}. Translate, fail with 500 TRANSLATION_FAILED, answer for another language "
         "(zh-CN for zh-TW, es for en, else en) or answer \"   \"; each answer waits delayMs while other "
         "requests are served.",
         &DevControlRoutes::setTranslator},
        {Method::Post, "/dev/support/reply",
         "Body: {\"account\"?: account id (default the first active customer), \"message\"?: text, "
         "\"attachments\"?: up to 5 of {\"name\", \"data\": Base64} or {\"sample\": \"png\"|\"pdf\", "
         "\"name\"?}}. Write a staff reply into the account's pre-sales conversation (opening one when "
         "it has none) as the assigned agent or Mira · Quolm Support, and publish "
         "\"support.message.created\"; answers {\"conversation\", \"message\", \"event\": {\"id\", "
         "\"delivered\"}}. Files are checked as uploads: 413 ATTACHMENT_TOO_LARGE, 415 "
         "ATTACHMENT_TYPE_NOT_ALLOWED; 404 ACCOUNT_NOT_FOUND.",
         &DevControlRoutes::supportReply},
        {Method::Post, "/dev/support/status",
         "Body: {\"account\"?, \"status\": \"handling\", \"assignedSupportDisplayName\": name} or "
         "{\"account\"?, \"status\": \"waiting\"}. An agent takes the pre-sales conversation, or it "
         "waits again; publishes \"support.conversation.updated\"; 404 CONVERSATION_NOT_FOUND.",
         &DevControlRoutes::setSupportStatus},
        {Method::Post, "/dev/support/progress",
         "Body: {\"account\"?, \"items\"?: [{\"id\", \"status\", \"updatedAt\", \"financial\"?: "
         "[{\"id\", \"type\", \"currency\", \"amountMinor\", \"status\"}]}], \"failure\"?: "
         "null|404|500}. Replace the account's support progress items, or make the customer-progress "
         "endpoint answer 404 NOT_FOUND (no such feature) or 500 for everyone; answers {\"failure\", "
         "\"items\"}.",
         &DevControlRoutes::setSupportProgress},
        {Method::Post, "/dev/support/store-then-fail",
         "Body: {}. The next new pre-sales send is stored (and published) but answered 500 DEV_FAULT, so "
         "the client retries with the same clientRequestId and gets the stored message back.",
         &DevControlRoutes::supportStoreThenFail},
        {Method::Post, "/dev/faults",
         "Make requests fail. Body: {\"method\", \"path\", \"status\": 200-599, \"error\"?: code "
         "(default DEV_FAULT), \"notJson\"?: bool, \"delayMs\"?: 0-60000, \"times\"?: 0-10000 (default 1; "
         "0 = until /dev/reset), \"passThrough\"?: bool}. The next matching requests get that status after "
         "the delay, with {\"error\"} or an HTML page, and never reach their handler; with passThrough "
         "they only wait and then get the real answer (status not needed). /dev/ itself never fails.",
         &DevControlRoutes::addFault},
        {Method::Get, "/dev/faults", "The planned faults: {\"faults\": [...]}, with what is left of each.",
         &DevControlRoutes::listFaults},
        {Method::Post, "/dev/updates/mode",
         "What the update service offers. Body: {\"mode\": \"good\"|\"other-key\"|\"truncated-signature\"|"
         "\"unreachable-url\"|\"no-platform\"|\"none\"}: the release as built, signed with another key, "
         "its signature cut in half, a download address nothing listens on, a record without the "
         "requested platform, or no update (204). 409 UPDATE_MODE_UNAVAILABLE for \"other-key\" when the "
         "release has no other-key signature. /dev/reset goes back to \"good\".",
         &DevControlRoutes::setUpdateMode},
    }};
    return table;
}

// Walks the table once and registers one route per entry. The handlers capture this, so the object
// has to stay alive, at the same address, as long as the server can still dispatch requests to
// them.
void DevControlRoutes::registerRoutes(QHttpServer &server) {
    for (const Control &control : controls()) {
        // The table stores pointers to member functions, which need an object to be called on; the
        // lambda supplies it. The pointer is copied into the capture, so the lambda does not
        // depend on the loop variable. Wrapping happens here, in the one place all entries pass
        // through, so a new control gets the local-host check without doing anything for it.
        Handler handler = m_local.only([this, handle = control.handle](const QHttpServerRequest &request) {
            return (this->*handle)(request);
        });
        // The two branches below differ because QHttpServer hands the text matched by a
        // placeholder to the handler as an extra argument, while a Handler takes the request
        // alone. "/dev/voice/rooms/<arg>" therefore goes to routeWithArg, and "/dev/reset" is
        // registered directly.
        const QString path = QString::fromLatin1(control.path);
        // A control on one thing of the demo world names it in the path.
        if (path.contains(argSegment))
            routeWithArg(server, path, control.method, std::move(handler));
        else
            server.route(path, control.method, guarded(std::move(handler)));
    }
}

// Answers with the table in its own order. Since registerRoutes uses the same table, a control
// cannot be served without being listed, and this list contains its own entry too.
QHttpServerResponse DevControlRoutes::index(const QHttpServerRequest &) {
    QJsonArray endpoints;
    for (const Control &control : controls()) {
        // The path is shown with {id} in place of the placeholder, so "/dev/voice/rooms/<arg>"
        // reads "/dev/voice/rooms/{id}". Descriptions are decoded as UTF-8 because some hold
        // characters outside ASCII, such as the middle dot in the support agent's name; paths are
        // plain ASCII.
        endpoints.append(QJsonObject{
            {QStringLiteral("method"), methodName(control.method)},
            {QStringLiteral("path"),
             QString::fromLatin1(control.path).replace(argSegment, QStringLiteral("{id}"))},
            {QStringLiteral("description"), QString::fromUtf8(control.description)},
        });
    }
    return json({{QStringLiteral("endpoints"), endpoints}});
}

// The demo data goes first because it is the step that can fail. If the fixture cannot be loaded,
// the caller gets a 500 with the reason, and the sockets, voice rooms, update mode and planned
// faults are left as they were.
QHttpServerResponse DevControlRoutes::reset(const QHttpServerRequest &) {
    QString problem;
    if (!m_data.reset(&problem))
        return error(QStringLiteral("FIXTURE_INVALID"), StatusCode::InternalServerError, problem);
    // Sockets and tickets belong to sessions of the old world, which are gone.
    m_realtime.reset();
    // The voice rooms, the update mode and the planned faults live in objects of their own beside
    // the demo data, so each has to be put back separately. A new piece of state kept outside
    // DemoData needs its own line here, or it would survive a reset.
    m_voice.reset();
    m_updates.setMode(UpdateRelease::Mode::Good);
    m_faults.clear();
    return json({{QStringLiteral("ok"), true}});
}

// Both flags are optional. The work starts from the current settings, so {"signerConfigured":
// false} changes that flag and keeps the coordinator's, and {} changes nothing and simply answers
// with the present state.
QHttpServerResponse DevControlRoutes::setVoice(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();

    // Everything is checked before anything changes: a half-applied update
    // would leave a test looking at a state nobody asked for. Unknown keys are
    // refused so a misspelt flag fails loudly instead of silently doing nothing.
    VoiceSettings voice = m_data.voice();
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        // Maps the key to the field it sets inside the local copy. A null pointer stands for a key
        // that is not known, so name lookup and refusal share one place; a new flag needs one more
        // branch here and a line in voiceJson.
        bool *flag = it.key() == signerKey        ? &voice.signerConfigured
                     : it.key() == coordinatorKey ? &voice.coordinatorConfigured
                                                  : nullptr;
        if (!flag)
            return invalidRequest(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        // toBool() gives false for anything that is not a JSON boolean. Without this test 1 or
        // "true" would quietly switch the flag off instead of being refused.
        if (!it.value().isBool())
            return invalidRequest(QStringLiteral("\"%1\" must be true or false").arg(it.key()));
        *flag = it.value().toBool();
    }
    // Reached only once every field in the body has been accepted. The returns inside the loop
    // drop the copy, so a good first field followed by a bad second one leaves the stored settings
    // alone.
    m_data.setVoice(voice);
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("voice"), voiceJson(voice)}});
}

// Starts from the current store settings and overwrites just the fields the body names.
// {"delayMs": 500} therefore keeps a failure or a product count set by an earlier call.
QHttpServerResponse DevControlRoutes::setStore(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();

    // As with /dev/voice: everything is checked before anything changes.
    StoreSettings store = m_data.store();
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (it.key() == storeFailureKey) {
            const std::optional<StoreSettings::Failure> failure =
                StoreSettings::failureFromName(value.toString());
            // null passes here without being the name of a failure; any other value has to be one
            // of the known names. A number or a boolean turns into an empty string above and is
            // judged as such.
            if (!value.isNull() && !failure)
                return invalidRequest(QStringLiteral("\"failure\" must be null, \"status500\", \"notJson\", "
                                                     "\"object\" or \"redirect\""));
            store.failure = failure;
        } else if (it.key() == storeProductsKey) {
            // A value that is not a number becomes -1, which the range test refuses, so "5" as a
            // string is an error. Comparing with the value cut to an int refuses fractions: 2.5 is
            // cut to 2, and 2 is not 2.5. null also becomes -1 here, which is why it is tested
            // separately.
            const double count = value.toDouble(-1);
            if (!value.isNull() &&
                (count != double(int(count)) || count < 0 || count > StoreSettings::maxProducts))
                return invalidRequest(
                    QStringLiteral("\"products\" must be null or a whole number from 0 to %1")
                        .arg(StoreSettings::maxProducts));
            // null and 0 mean different things: null removes the override, while 0 is a real count
            // that stays set. storeJson shows them as null and 0.
            store.productCount = value.isNull() ? std::nullopt : std::optional(int(count));
        } else if (it.key() == storeDelayKey) {
            // Unlike the two fields before it, the delay has no unset state; it is a plain number,
            // and sending 0 takes it away.
            const std::optional<int> delayMs = SafeInteger::between(value, 0, StoreSettings::maxDelayMs);
            if (!delayMs)
                return invalidRequest(QStringLiteral("\"delayMs\" must be a whole number from 0 to %1")
                                          .arg(StoreSettings::maxDelayMs));
            store.delayMs = *delayMs;
        } else {
            return invalidRequest(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
    }
    // One write for the whole body, after the loop has let all its fields through.
    m_data.setStore(store);
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("store"), storeJson(store)}});
}

// The sign-in settings are edited on a copy and stored at the end. Fields the body does not name
// keep their present values, so calls can build on each other until a reset.
QHttpServerResponse DevControlRoutes::setAuth(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();

    // As with /dev/voice: everything is checked before anything changes.
    AuthSettings auth = m_data.auth().settings();
    // Clearing the rate limits is an action and not a setting, so it has no field in the copy. The
    // wish is remembered here and carried out after the loop; doing it on sight would clear them
    // even if a later field made the request fail.
    bool clearRateLimits = false;
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // The four plain switches share one type check through this pointer. The other keys are
        // handled one by one in the branches below because each has its own rule, and a key that
        // matches nothing ends in the last branch as an error.
        bool *flag = key == QLatin1String("refreshUnavailable") ? &auth.refreshUnavailable
                     : key == QLatin1String("accountAvailable") ? &auth.accountAvailable
                     : key == QLatin1String("websiteAuthorizationAvailable")
                         ? &auth.websiteAuthorizationAvailable
                     : key == QLatin1String("googleAvailable") ? &auth.googleAvailable
                                                               : nullptr;
        if (flag) {
            if (!value.isBool())
                return invalidRequest(QStringLiteral("\"%1\" must be true or false").arg(key));
            *flag = value.toBool();
        } else if (key == QLatin1String("accessExpiresInSeconds")) {
            // Non-numbers become -1 and fall below the lower bound, and a fraction such as 1.5
            // differs from its value cut to 1. The smallest value accepted is 1, so 0 cannot be
            // used to issue tokens that are already expired; endTokens is the control for that.
            const double seconds = value.toDouble(-1);
            if (seconds != double(int(seconds)) || seconds < 1 ||
                seconds > AuthState::maxAccessExpiresInSeconds)
                return invalidRequest(
                    QStringLiteral("\"accessExpiresInSeconds\" must be a whole number from 1 "
                                   "to %1")
                        .arg(AuthState::maxAccessExpiresInSeconds));
            auth.accessExpiresInSeconds = int(seconds);
        } else if (key == QLatin1String("bridgeVersion")) {
            // toString() is empty for anything that is not a string, so this single test refuses
            // both "" and a number such as 2. null is let through and is then stored as an empty
            // string, which authJson shows as null again.
            if (!value.isNull() && value.toString().isEmpty())
                return invalidRequest(QStringLiteral("\"bridgeVersion\" must be null or a non-empty string"));
            auth.bridgeVersion = value.toString();
        } else if (key == QLatin1String("clearRateLimits")) {
            // Only the boolean true is accepted; false, 1 and "true" are refused. Leaving the
            // field out is the way to say no.
            if (value != QJsonValue(true))
                return invalidRequest(QStringLiteral("\"clearRateLimits\" can only be true"));
            clearRateLimits = true;
        } else {
            return invalidRequest(QStringLiteral("unknown field \"%1\"").arg(key));
        }
    }
    // From here on nothing can be refused any more, so the settings and the clearing of recorded
    // failures both happen or neither does.
    m_data.auth().setSettings(auth);
    if (clearRateLimits)
        m_data.auth().clearFailures();
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("auth"), authJson(auth)}});
}

// Ends tokens by kind for the whole server, not for one account. The body must have two fields, so
// an extra one is refused by the count and a misspelt one by its missing value: {"act": "expire",
// "kind": "access"} passes the count but leaves the action empty, which matches neither name.
QHttpServerResponse DevControlRoutes::endTokens(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body || body->size() != 2)
        return invalidRequest(QStringLiteral("the body must be {\"action\": ..., \"kind\": ...}"));
    const QString action = body->value(QStringLiteral("action")).toString();
    const std::optional<AuthState::TokenKind> kind =
        AuthState::tokenKindFromName(body->value(QStringLiteral("kind")).toString());
    // The kind has to be settled before the action is looked at, because the branches below act at
    // once. An unknown action falls through to the last branch with no token touched.
    if (!kind)
        return invalidRequest(
            QStringLiteral("\"kind\" must be \"access\", \"refresh\", \"device\" or \"all\""));
    if (action == QLatin1String("expire"))
        m_data.auth().expire(*kind);
    else if (action == QLatin1String("revoke"))
        m_data.auth().revokeAll(*kind);
    else
        return invalidRequest(QStringLiteral("\"action\" must be \"expire\" or \"revoke\""));
    return json({{QStringLiteral("ok"), true}});
}

QHttpServerResponse DevControlRoutes::authCalls(const QHttpServerRequest &) {
    return json({{QStringLiteral("calls"), m_data.authCalls().toJson()}});
}

// Works in three steps: find the account, apply the fields to a copy of its website profile, then
// settle the Google link from the fields collected on the way. The copy replaces the stored
// profile only at the end.
QHttpServerResponse DevControlRoutes::setAccount(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    // A field that is absent is undefined and selects the default customer. A field that is
    // present but null, a number or "" is refused, so a broken id in a test script does not end up
    // changing the default account.
    const QJsonValue named = body->value(QLatin1String("account"));
    if (!named.isUndefined() && named.toString().isEmpty())
        return invalidRequest(QStringLiteral("\"account\" must be a non-empty account id"));
    AuthState &auth = m_data.auth();
    const AuthAccount *customer = auth.profileAccount(QStringLiteral("client"));
    // profileAccount gives a pointer to const, so the default customer is looked up again by id to
    // get one that can be written through. With no such customer the result is null and the caller
    // gets the same 404 as for an unknown id.
    AuthAccount *account = named.isUndefined() ? (customer ? auth.accountById(customer->id) : nullptr)
                                               : auth.accountById(named.toString());
    if (!account)
        return error(QStringLiteral("ACCOUNT_NOT_FOUND"), StatusCode::NotFound);

    // As with /dev/voice: everything is checked on a copy before anything
    // changes.
    WebsiteProfile website = account->website;
    // Both stay empty unless the body names them, which keeps "not mentioned" apart from false and
    // from an empty label. They are collected first and applied after the loop because the outcome
    // depends on the pair, and QJsonObject iterates in key order, so "googleLabel" comes up before
    // "googleLinked".
    std::optional<bool> linked;
    std::optional<QString> label;
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        bool *flag = key == QLatin1String("bindingAvailable")       ? &website.googleBindingAvailable
                     : key == QLatin1String("passwordLoginEnabled") ? &website.passwordLoginEnabled
                     : key == QLatin1String("omitIdentityWpUserId") ? &website.omitIdentityWpUserId
                     : key == QLatin1String("omitProfileWpUserId")  ? &website.omitProfileWpUserId
                                                                    : nullptr;
        // "googleLinked" shares the boolean check with the plain switches, but its value goes into
        // linked instead of the copy, since linking also involves the label.
        if (flag || key == QLatin1String("googleLinked")) {
            if (!value.isBool())
                return invalidRequest(QStringLiteral("\"%1\" must be true or false").arg(key));
            if (flag)
                *flag = value.toBool();
            else
                linked = value.toBool();
        } else if (key == QLatin1String("googleLabel")) {
            if (!value.isString())
                return invalidRequest(QStringLiteral("\"googleLabel\" must be a string"));
            label = value.toString();
        } else if (key == QLatin1String("wpUserId")) {
            // Taken without a type check on purpose: a string, null or an object is stored and
            // served as it is, so a client can be shown an id of an unexpected type.
            website.wpUserId = value;
        } else if (key == QLatin1String("identityWpUserId")) {
            // Once set, this value is not unset by sending null, because null is itself stored as
            // the value. The account then reports the field as null instead of leaving it out.
            website.identityWpUserId = value;
        } else if (key != QLatin1String("account")) {
            // "account" was read before the loop and is only let through here. Without that
            // exception a request naming an account would be refused for an unknown field.
            return invalidRequest(QStringLiteral("unknown field \"%1\"").arg(key));
        }
    }
    // Comparing an optional with false is true only if it holds false; an empty one does not
    // match. So a label alone is fine, and only an explicit false together with a label is refused
    // as a contradiction.
    if (linked == false && label)
        return invalidRequest(QStringLiteral("\"googleLabel\" needs a linked Google account"));
    // With neither field given, the link stays as it is. {"googleLinked": false} unlinks.
    // {"googleLabel": "A"} alone links with the label "A", and even "" counts as given.
    // {"googleLinked": true} alone keeps the label of an account already linked, and links with an
    // empty label otherwise.
    if (linked == false)
        website.unlinkGoogle();
    else if (linked.value_or(false) || label)
        website.linkGoogle(label.value_or(website.googleLinked ? website.googleLabel : QString()));
    // Writes through the pointer into the account record, so the change is in force at once and
    // the answer below is built from what was stored.
    account->website = website;
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("account"), accountJson(*account)}});
}

// Reads the hub's counters without changing them. The hash has no fixed order, but QJsonObject
// keeps its keys sorted, so equal states give equal answers.
QHttpServerResponse DevControlRoutes::realtimeStatus(const QHttpServerRequest &) {
    QJsonObject accounts;
    const QHash<QString, int> byAccount = m_realtime.openSocketsByAccount();
    for (auto it = byAccount.cbegin(); it != byAccount.cend(); ++it)
        accounts.insert(it.key(), it.value());
    return json({
        {QStringLiteral("sockets"), m_realtime.openSockets()},
        {QStringLiteral("accounts"), accounts},
        {QStringLiteral("ticketsIssued"), m_realtime.ticketsIssued()},
        {QStringLiteral("ticketsUnused"), m_realtime.ticketsUnused()},
    });
}

// The body is itself the event, which makes this control different from the settings ones: fields
// it does not know are not refused but sent along to the clients. Only "type", "id" and "account"
// are checked.
QHttpServerResponse DevControlRoutes::emitEvent(const QHttpServerRequest &request) {
    std::optional<QJsonObject> event = jsonObjectBody(request);
    if (!event)
        return bodyNotObject();
    if (event->value(QLatin1String("type")).toString().isEmpty())
        return invalidRequest(QStringLiteral("\"type\" must be a non-empty string"));
    // The id may be left out, or be a number or a non-empty string. null is refused, because a
    // field that is present with null is not the same as an absent one.
    const QJsonValue id = event->value(QLatin1String("id"));
    if (!id.isUndefined() && !id.isDouble() && (!id.isString() || id.toString().isEmpty()))
        return invalidRequest(QStringLiteral("\"id\" must be a non-empty string or a number"));
    std::optional<QString> account;
    if (event->contains(QLatin1String("account"))) {
        // take() removes the field while reading it, because "account" only says where to send the
        // event and is not part of it. This has to happen before publish, or the clients would
        // receive it too.
        account = event->take(QLatin1String("account")).toString();
        // A value that is not a string ends up empty and is refused. Otherwise a mistake in the
        // address could turn a message for one account into something else; only a field that is
        // absent leaves the account unset, which addresses all open sockets.
        if (account->isEmpty())
            return invalidRequest(QStringLiteral("\"account\" must be a non-empty string"));
    }
    // The answer uses the id the hub reports, not the one in the body, since the body may have had
    // none. A test can use that id to recognise the event on the client's side.
    const RealtimeHub::Delivery delivery = m_realtime.publish(account, *event);
    return json({{QStringLiteral("ok"), true},
                 {QStringLiteral("id"), delivery.id},
                 {QStringLiteral("delivered"), delivery.sockets}});
}

QHttpServerResponse DevControlRoutes::dropSockets(const QHttpServerRequest &) {
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("closed"), m_realtime.dropAll()}});
}

// A body that is not an object leaves the id null, which is neither a number nor a string, so one
// check covers a broken body and a missing id. Ids may be written as a number or as text; idText
// brings them to the form the order book compares.
QHttpServerResponse DevControlRoutes::advanceOrder(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    const QJsonValue id = body ? body->value(QLatin1String("id")) : QJsonValue();
    if (!id.isDouble() && (!id.isString() || id.toString().isEmpty()))
        return invalidRequest(QStringLiteral("the body must be {\"id\": order id}"));
    const OrderBook::Advance advance = m_data.orders().advance(OrderBook::idText(id));
    if (advance.outcome == OrderBook::AdvanceOutcome::NotFound)
        return orderNotFound();
    // The order comes back with this outcome too, so the message can name the status it is stuck
    // in. Both refusals return before published(), so no event goes out for an order that did not
    // move.
    if (advance.outcome == OrderBook::AdvanceOutcome::CannotAdvance)
        return error(QStringLiteral("ORDER_CANNOT_ADVANCE"), StatusCode::Conflict,
                     QStringLiteral("status \"%1\" has no next step")
                         .arg(advance.order.value(QLatin1String("status")).toString()));
    return published(advance.order, QStringLiteral("order.updated"));
}

// Unlike advanceOrder this may jump to any status. The code is not compared with a list, so a test
// can show the client one it does not know; it only has to be a non-empty string.
QHttpServerResponse DevControlRoutes::setOrderStatus(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    const QJsonValue id = body ? body->value(QLatin1String("id")) : QJsonValue();
    const QJsonValue status = body ? body->value(QLatin1String("status")) : QJsonValue();
    const QJsonValue label = body ? body->value(QLatin1String("statusLabel")) : QJsonValue();
    // The label may be absent but not null or a number, because toString() would turn those into
    // an empty string without a word. An absent label reaches setStatus as an empty string as
    // well, so the order book cannot tell it from "".
    if ((!id.isDouble() && id.toString().isEmpty()) || status.toString().isEmpty() ||
        (!label.isUndefined() && !label.isString()))
        return invalidRequest(QStringLiteral(
            "the body must be {\"id\": order id, \"status\": string, \"statusLabel\": string?}"));
    const OrderBook::Change change =
        m_data.orders().setStatus(OrderBook::idText(id), status.toString(), label.toString());
    if (change.outcome == OrderBook::ChangeOutcome::NotFound)
        return orderNotFound();
    return published(change.order, QStringLiteral("order.updated"));
}

// Changes one member of an order's team and reports it as an assignment event, while status
// changes go out as "order.updated".
QHttpServerResponse DevControlRoutes::setMemberPresence(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    const QJsonValue id = body ? body->value(QLatin1String("id")) : QJsonValue();
    const QJsonValue member = body ? body->value(QLatin1String("member")) : QJsonValue();
    const QJsonValue presence = body ? body->value(QLatin1String("presence")) : QJsonValue();
    // The member is checked for its type only and handed on as a JSON value, because the type
    // carries the meaning: 0 is the first place in the team, while "0" is a display name.
    if ((!id.isDouble() && id.toString().isEmpty()) || (!member.isDouble() && !member.isString()) ||
        presence.toString().isEmpty())
        return invalidRequest(QStringLiteral("the body must be {\"id\": order id, \"member\": name or "
                                             "place, \"presence\": string}"));
    const OrderBook::Change change =
        m_data.orders().setPresence(OrderBook::idText(id), member, presence.toString());
    if (change.outcome == OrderBook::ChangeOutcome::NotFound)
        return orderNotFound();
    // Both refusals are 404, so the error code is what tells a wrong order id from a wrong member.
    if (change.outcome == OrderBook::ChangeOutcome::MemberNotFound)
        return error(QStringLiteral("MEMBER_NOT_FOUND"), StatusCode::NotFound);
    return published(change.order, QStringLiteral("assignment.updated"));
}

// Swaps the whole list of orders for generated ones. No event is published, so a connected client
// sees the new list when it next asks for it.
QHttpServerResponse DevControlRoutes::generateOrders(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    const QJsonValue count = body ? body->value(QLatin1String("count")) : QJsonValue();
    const double wanted = count.toDouble(-1);
    // The count must be the only field. A value that is not a number becomes -1 and is refused, as
    // is a fraction: 10.5 is cut to 10 and differs from it. 0 is allowed.
    if (!body || body->size() != 1 || !count.isDouble() || wanted != double(int(wanted)) || wanted < 0 ||
        wanted > OrderGenerator::maxCount)
        return invalidRequest(
            QStringLiteral("the body must be {\"count\": 0-%1}").arg(OrderGenerator::maxCount));
    // The availability switch is saved before the orders are replaced and set again afterwards, so
    // a test that has switched the orders endpoints off still finds them off. The owner is taken
    // from the book itself, which keeps the new orders with the same account.
    OrderBook &orders = m_data.orders();
    const bool available = orders.available();
    orders.replace(orders.ownerAccountId(), OrderGenerator::generate(int(wanted)));
    orders.setAvailable(available);
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("count"), int(wanted)}});
}

QHttpServerResponse DevControlRoutes::listDecisions(const QHttpServerRequest &) {
    return json({{QStringLiteral("decisions"), m_data.completions().decisions()}});
}

// The whole body is handed to FaultPlan, which either gives a fault or fills in why it could not.
// Nothing is planned in the second case, and the reason goes to the caller as the error text.
QHttpServerResponse DevControlRoutes::addFault(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    QString why;
    const std::optional<FaultPlan::Fault> fault = FaultPlan::fromJson(*body, &why);
    if (!fault)
        return invalidRequest(why);
    // Adds to the faults already planned and does not replace them; reset() is what clears the
    // plan. The answer shows the fault as it was understood, while listFaults shows what is left
    // of it.
    m_faults.add(*fault);
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("fault"), FaultPlan::toJson(*fault)}});
}

QHttpServerResponse DevControlRoutes::listFaults(const QHttpServerRequest &) {
    return json({{QStringLiteral("faults"), m_faults.list()}});
}

// The field is required and has to be the only one, so an empty body is an error here and not a
// way of asking for the current state.
QHttpServerResponse DevControlRoutes::setOrdersAvailability(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body || body->size() != 1 || !body->value(QLatin1String("available")).isBool())
        return invalidRequest(QStringLiteral("the body must be {\"available\": true|false}"));
    // The answer reads the switch back from the order book, so it shows the state in force and not
    // merely the request.
    m_data.orders().setAvailable(body->value(QLatin1String("available")).toBool());
    return json({{QStringLiteral("ok"), true}, {QStringLiteral("available"), m_data.orders().available()}});
}

QHttpServerResponse DevControlRoutes::setUpdateMode(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    // The test of body comes first and stops the expression before an empty optional is
    // dereferenced. A broken body, an extra field and an unknown mode all end as no mode and share
    // one error message.
    const std::optional<UpdateRelease::Mode> mode =
        body && body->size() == 1 ? UpdateRelease::modeFromName(body->value(QLatin1String("mode")).toString())
                                  : std::nullopt;
    if (!mode)
        return invalidRequest(QStringLiteral("the body must be {\"mode\": \"good\"|\"other-key\"|"
                                             "\"truncated-signature\"|\"unreachable-url\"|\"no-platform\"|"
                                             "\"none\"}"));
    // A known mode can still be refused by the release, for instance when it was built without the
    // extra signature. That is a conflict with the server's state and not a bad request, hence 409
    // instead of 400.
    if (!m_updates.setMode(*mode))
        return error(QStringLiteral("UPDATE_MODE_UNAVAILABLE"), StatusCode::Conflict,
                     QStringLiteral("the release has no signature made with another key"));
    // The name comes from the mode now in force, read back after the change.
    return json(
        {{QStringLiteral("ok"), true}, {QStringLiteral("mode"), UpdateRelease::modeName(m_updates.mode())}});
}

} // namespace quolm::devserver
