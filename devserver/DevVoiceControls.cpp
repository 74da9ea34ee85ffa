/*
 * Lets a developer inspect and steer the simulated voice rooms over HTTP. Requests with a body
 * share one path: parse the object, refuse unknown fields by name, check the values, then make the
 * change and answer with the outcome. Participants, network and sockets are handled by the voice
 * service's room hub and takeovers by its endpoints, while room edits a listed room in the demo
 * data. Checks come before changes throughout, so a refused request leaves the state as it was.
 */
#include "DevVoiceControls.h"

#include "DemoData.h"
#include "RouteGroup.h"
#include "VoiceService.h"
#include "common/SafeInteger.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QUrlQuery>

#include <cmath>

namespace quolm::devserver {

namespace {

// A kit user id as /dev/ callers write it: text, or an account's number.
QString userIdText(const QJsonValue &value) {
    // An empty result means "no usable id", and callers treat it like an absent field. The number
    // 42 becomes "42". For 42.5 toInteger() falls back to 0, which differs from 42.5, so it is
    // refused; 0 and negative numbers fail the last test.
    if (value.isString())
        return value.toString();
    if (value.isDouble() && value.toDouble() == double(value.toInteger()) && value.toInteger() > 0)
        return QString::number(value.toInteger());
    return {};
}

// Stops at the first key that is not in the list and hands it back through unknown, which is
// written only when the result is false. The caller can then name the misspelt field in its
// answer.
bool onlyKeys(const QJsonObject &body, std::initializer_list<const char *> keys, QString *unknown) {
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        bool known = false;
        for (const char *key : keys)
            known = known || it.key() == QLatin1String(key);
        if (!known) {
            *unknown = it.key();
            return false;
        }
    }
    return true;
}

// Reads each flag the body has into its target; a flag that is no boolean
// is refused before anything is read.
template <typename Target>
std::optional<QHttpServerResponse> readFlags(const QJsonObject &body,
                                             std::initializer_list<std::pair<const char *, Target *>> flags) {
    // The first pass only checks and the second only writes, so a bad second flag cannot leave the
    // first one already applied.
    for (const auto &[flag, target] : flags) {
        const QJsonValue value = body.value(QLatin1String(flag));
        if (!value.isUndefined() && !value.isBool())
            return RouteGroup::invalidRequest(
                QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(flag)));
    }
    for (const auto &[flag, target] : flags) {
        const QJsonValue value = body.value(QLatin1String(flag));
        // An absent flag leaves its target as it was. This lets the same code fill optional
        // values, where unset means no change was asked for, and plain bools that already hold the
        // current setting.
        if (!value.isUndefined())
            *target = value.toBool();
    }
    // No value means success; a value is the refusal the caller must return.
    return std::nullopt;
}

QHttpServerResponse unknownField(const QString &key) {
    return RouteGroup::invalidRequest(QStringLiteral("unknown field \"%1\"").arg(key));
}

QHttpServerResponse roomNotFound() {
    return RouteGroup::error(QStringLiteral("VOICE_ROOM_NOT_FOUND"), RouteGroup::StatusCode::NotFound,
                             QStringLiteral("no order or listed room has that room key"));
}

} // namespace

DevVoiceControls::DevVoiceControls(DemoData &data, VoiceService &voice)
    : m_data(data)
    , m_voice(voice) {}

QHttpServerResponse DevVoiceControls::state(const QHttpServerRequest &request) {
    // Full decoding turns a percent-encoded key back into its plain form, so "a%3A1" is looked up
    // as "a:1". Without the parameter the key is an empty string.
    const QString room = QUrlQuery(request.url()).queryItemValue(QStringLiteral("room"), QUrl::FullyDecoded);
    return RouteGroup::json({
        {QStringLiteral("rooms"), m_voice.rooms().state(room)},
        {QStringLiteral("endpoints"), m_voice.endpoints().holders()},
        {QStringLiteral("claims"), m_voice.endpoints().calls()},
        {QStringLiteral("reportIntervalMs"), m_voice.rooms().reportIntervalMs()},
    });
}

// Serves two requests: with "remove" it takes a participant out, otherwise it passes the given
// settings to the hub as one change. Both need a room and a user id, and both answer with the
// state of that room.
QHttpServerResponse DevVoiceControls::participant(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"room", "userId", "displayName", "muted", "volume", "speaking", "remove"},
                  &unknown))
        return unknownField(unknown);
    const QString room = body->value(QLatin1String("room")).toString();
    const QString userId = userIdText(body->value(QLatin1String("userId")));
    if (room.isEmpty() || userId.isEmpty())
        return RouteGroup::invalidRequest(
            QStringLiteral("\"room\" (a room key) and \"userId\" are required"));

    const QJsonValue remove = body->value(QLatin1String("remove"));
    if (!remove.isUndefined()) {
        // Room and userId are known to be present by now, so a size of 3 means that nothing
        // besides "remove" was sent. A "remove" of false is refused too, so it cannot be mistaken
        // for a change without settings.
        if (remove != QJsonValue(true) || body->size() != 3)
            return RouteGroup::invalidRequest(
                QStringLiteral("\"remove\" can only be true, with room and userId alone"));
        const VoiceRoomHub::Outcome outcome = m_voice.rooms().removeParticipant(room, userId);
        if (outcome == VoiceRoomHub::Outcome::RoomNotFound)
            return roomNotFound();
        if (outcome == VoiceRoomHub::Outcome::ParticipantNotFound)
            return RouteGroup::error(QStringLiteral("PARTICIPANT_NOT_FOUND"),
                                     RouteGroup::StatusCode::NotFound);
        return RouteGroup::json(
            {{QStringLiteral("ok"), true}, {QStringLiteral("rooms"), m_voice.rooms().state(room)}});
    }

    VoiceRoomHub::ParticipantChange change;
    const QJsonValue name = body->value(QLatin1String("displayName"));
    if (!name.isUndefined() && !name.isString())
        return RouteGroup::invalidRequest(QStringLiteral("\"displayName\" must be a string"));
    // An absent name is passed on as an empty string, unlike the flags and the volume, which are
    // optional values.
    change.displayName = name.toString();
    // The target type is spelled out because it cannot be deduced from nested braces. The response
    // can only be moved, not copied, hence the explicit move out of the optional.
    if (std::optional<QHttpServerResponse> refused =
            readFlags<std::optional<bool>>(*body, {{"muted", &change.muted}, {"speaking", &change.speaking}}))
        return std::move(*refused);
    const QJsonValue volume = body->value(QLatin1String("volume"));
    if (!volume.isUndefined()) {
        // The result is empty for a value out of range or not whole, so it serves as both the
        // check and the value to store.
        change.volume = SafeInteger::between(volume, 0, 100);
        if (!change.volume)
            return RouteGroup::invalidRequest(
                QStringLiteral("\"volume\" must be a whole number from 0 to 100"));
    }
    const VoiceRoomHub::Outcome outcome = m_voice.rooms().changeParticipant(room, userId, change);
    if (outcome == VoiceRoomHub::Outcome::RoomNotFound)
        return roomNotFound();
    // Someone who entered through a real room socket is not changed from here; the 409 points the
    // caller to kick.
    if (outcome == VoiceRoomHub::Outcome::ParticipantIsClient)
        return RouteGroup::error(
            QStringLiteral("PARTICIPANT_IS_CLIENT"), RouteGroup::StatusCode::Conflict,
            QStringLiteral("that user entered through the room socket; kick it instead"));
    return RouteGroup::json(
        {{QStringLiteral("ok"), true}, {QStringLiteral("rooms"), m_voice.rooms().state(room)}});
}

// Edits a local copy of the network's current values and gives it back in one call at the end.
// Fields absent from the body thus keep their values: {"rttMs": 250} changes the delay and leaves
// quality and loss alone.
QHttpServerResponse DevVoiceControls::network(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"room", "quality", "rttMs", "loss", "interruptSeconds", "reportIntervalMs"},
                  &unknown))
        return unknownField(unknown);
    const QJsonValue roomValue = body->value(QLatin1String("room"));
    // Leaving "room" out is allowed and goes on as an empty key, but an empty or non-text "room"
    // is refused, so a faulty key is not taken for an absent one.
    if (!roomValue.isUndefined() && roomValue.toString().isEmpty())
        return RouteGroup::invalidRequest(QStringLiteral("\"room\" must be a room key"));
    const QString room = roomValue.toString();

    // Everything is checked before anything changes.
    std::optional<VoiceRoomHub::Network> network = m_voice.rooms().network(room);
    if (!network)
        return roomNotFound();
    if (const QJsonValue quality = body->value(QLatin1String("quality")); !quality.isUndefined()) {
        const std::optional<int> grade = SafeInteger::between(quality, 0, 6);
        if (!grade)
            return RouteGroup::invalidRequest(
                QStringLiteral("\"quality\" must be a whole number from 0 to 6"));
        network->quality = *grade;
    }
    if (const QJsonValue rtt = body->value(QLatin1String("rttMs")); !rtt.isUndefined()) {
        const std::optional<int> ms = SafeInteger::between(rtt, 0, 60000);
        if (!ms)
            return RouteGroup::invalidRequest(
                QStringLiteral("\"rttMs\" must be a whole number from 0 to 60000"));
        network->rttMs = *ms;
    }
    if (const QJsonValue loss = body->value(QLatin1String("loss")); !loss.isUndefined()) {
        // Loss may be a fraction such as 2.5, so it is checked as a double and not through
        // SafeInteger.
        if (!loss.isDouble() || !(loss.toDouble() >= 0 && loss.toDouble() <= 100))
            return RouteGroup::invalidRequest(QStringLiteral("\"loss\" must be a number from 0 to 100"));
        network->loss = loss.toDouble();
    }
    // Stays 0 when the body asks for no interruption, and is passed to setNetwork either way.
    int interruptMs = 0;
    if (const QJsonValue seconds = body->value(QLatin1String("interruptSeconds")); !seconds.isUndefined()) {
        if (!seconds.isDouble() || !(seconds.toDouble() >= 0 && seconds.toDouble() <= 600))
            return RouteGroup::invalidRequest(
                QStringLiteral("\"interruptSeconds\" must be a number from 0 to 600"));
        // Seconds may be fractions and are rounded to whole milliseconds: 1.5 becomes 1500. The
        // upper limit of 600 gives 600000, well within an int.
        interruptMs = int(std::lround(seconds.toDouble() * 1000));
    }
    // Kept apart from the network because it is set without a room key, and only when the body has
    // it.
    std::optional<int> period;
    if (const QJsonValue ms = body->value(QLatin1String("reportIntervalMs")); !ms.isUndefined()) {
        period = SafeInteger::between(ms, 10, 60000);
        if (!period)
            return RouteGroup::invalidRequest(
                QStringLiteral("\"reportIntervalMs\" must be a whole number from 10 to 60000"));
    }
    // The first change of state; every refusal lies above this line.
    m_voice.rooms().setNetwork(room, *network, interruptMs);
    if (period)
        m_voice.rooms().setReportIntervalMs(*period);
    // The network shown is the copy just applied, while the report interval is read back from the
    // hub, so it is right even when this request did not set it.
    return RouteGroup::json({
        {QStringLiteral("ok"), true},
        {QStringLiteral("network"), QJsonObject{{QStringLiteral("quality"), network->quality},
                                                {QStringLiteral("rttMs"), network->rttMs},
                                                {QStringLiteral("loss"), network->loss}}},
        {QStringLiteral("interruptMs"), interruptMs},
        {QStringLiteral("reportIntervalMs"), m_voice.rooms().reportIntervalMs()},
    });
}

// Acts on a user, not on a room, and answers with the count the hub returns. A count of 0 becomes
// a 404, so a test with a wrong id does not pass unnoticed.
QHttpServerResponse DevVoiceControls::kick(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"userId", "reason"}, &unknown))
        return unknownField(unknown);
    const QString userId = userIdText(body->value(QLatin1String("userId")));
    const QJsonValue reason = body->value(QLatin1String("reason"));
    if (userId.isEmpty() || !(reason.isUndefined() || reason.isString()))
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"userId\": kit user id, \"reason\"?: text}"));
    // The default reason applies only when the key is absent; an empty string is passed on as
    // given.
    const int kicked =
        m_voice.rooms().kick(userId, reason.isString() ? reason.toString() : QStringLiteral("kick"));
    if (kicked == 0)
        return RouteGroup::error(QStringLiteral("VOICE_USER_NOT_FOUND"), RouteGroup::StatusCode::NotFound,
                                 QStringLiteral("no room socket of that user has entered"));
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("kicked"), kicked}});
}

// Works like kick but takes no reason, and a "reason" in the body is refused as an unknown field.
QHttpServerResponse DevVoiceControls::drop(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"userId"}, &unknown))
        return unknownField(unknown);
    const QString userId = userIdText(body->value(QLatin1String("userId")));
    if (userId.isEmpty())
        return RouteGroup::invalidRequest(QStringLiteral("the body must be {\"userId\": kit user id}"));
    const int dropped = m_voice.rooms().drop(userId);
    if (dropped == 0)
        return RouteGroup::error(QStringLiteral("VOICE_USER_NOT_FOUND"), RouteGroup::StatusCode::NotFound,
                                 QStringLiteral("no room socket of that user has entered"));
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("dropped"), dropped}});
}

QHttpServerResponse DevVoiceControls::room(const QHttpServerRequest &request) {
    // Segments count from 0, so in /dev/voice/rooms/{id} the id is number 3. The room is looked up
    // before the body is read, so an unknown id gives a 404 even with a malformed body.
    VoiceRoomBook::Room *room = m_data.voiceRooms().room(RouteGroup::pathSegment(request, 3));
    if (!room)
        return RouteGroup::error(QStringLiteral("VOICE_ROOM_NOT_FOUND"), RouteGroup::StatusCode::NotFound,
                                 QStringLiteral("no listed room has that id"));
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"canJoin", "transportReady", "status"}, &unknown))
        return unknownField(unknown);

    // Everything is checked on a copy before the room changes.
    VoiceRoomBook::Room changed = *room;
    // The targets lie in the copy, so a refusal here or at the status below leaves the listed room
    // untouched. An empty body changes nothing and simply reports the room.
    if (std::optional<QHttpServerResponse> refused = readFlags<bool>(
            *body, {{"canJoin", &changed.canJoin}, {"transportReady", &changed.transportReady}}))
        return std::move(*refused);
    if (const QJsonValue status = body->value(QLatin1String("status")); !status.isUndefined()) {
        if (!status.isString() || status.toString().isEmpty())
            return RouteGroup::invalidRequest(QStringLiteral("\"status\" must be a non-empty string"));
        // Any text that is not empty is accepted, so a test can also try a status the client does
        // not know.
        changed.status = status.toString();
    }
    *room = std::move(changed);
    // Read through room, which still points at the listed entry; changed has been moved from.
    return RouteGroup::json({
        {QStringLiteral("ok"), true},
        {QStringLiteral("room"), QJsonObject{{QStringLiteral("id"), room->id},
                                             {QStringLiteral("status"), room->status},
                                             {QStringLiteral("canJoin"), room->canJoin},
                                             {QStringLiteral("transportReady"), room->transportReady}}},
    });
}

QHttpServerResponse DevVoiceControls::takeover(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    if (!body)
        return RouteGroup::bodyNotObject();
    QString unknown;
    if (!onlyKeys(*body, {"account", "endpointType", "answer"}, &unknown))
        return unknownField(unknown);
    const QJsonValue type = body->value(QLatin1String("endpointType"));
    // Text is the only type that passes, since toString() gives an empty string for the others.
    if (!type.isUndefined() && type.toString().isEmpty())
        return RouteGroup::invalidRequest(QStringLiteral("\"endpointType\" must be a non-empty string"));
    const QJsonValue answer = body->value(QLatin1String("answer"));
    // A single number carries the choice: 200 stands for "inactive", also the default, the four
    // error codes stand for themselves, and 0 marks an answer to refuse.
    int status = 200;
    if (answer.isDouble()) {
        // toInt() gives 0 for a number that is not whole, so 401.5 fails the comparison. A literal
        // 200 is refused as well, because that outcome has to be written as "inactive".
        status = answer.toInt();
        if (answer.toDouble() != double(status) ||
            (status != 401 && status != 403 && status != 404 && status != 409))
            status = 0;
    } else if (!answer.isUndefined() && answer != QJsonValue(QStringLiteral("inactive"))) {
        status = 0;
    }
    if (status == 0)
        return RouteGroup::invalidRequest(
            QStringLiteral("\"answer\" must be \"inactive\", 401, 403, 404 or 409"));
    const QJsonValue named = body->value(QLatin1String("account"));
    // An "account" that is not text is a bad request here; the 404 below is for a well-formed id
    // that no account has.
    if (!named.isUndefined() && named.toString().isEmpty())
        return RouteGroup::invalidRequest(QStringLiteral("\"account\" must be a non-empty account id"));
    const AuthState &auth = m_data.auth();
    const AuthAccount *account = named.isUndefined() ? auth.profileAccount(QStringLiteral("client"))
                                                     : auth.accountById(named.toString());
    if (!account)
        return RouteGroup::error(QStringLiteral("ACCOUNT_NOT_FOUND"), RouteGroup::StatusCode::NotFound);
    const QJsonObject owner = m_voice.endpoints().takeOver(
        account->id, account->userId, type.isString() ? type.toString() : QStringLiteral("browser"), status);
    // Turns the internal 200 back into "inactive", so the answer uses the same words as the
    // request.
    return RouteGroup::json({{QStringLiteral("ok"), true},
                             {QStringLiteral("account"), account->id},
                             {QStringLiteral("answer"),
                              status == 200 ? QJsonValue(QStringLiteral("inactive")) : QJsonValue(status)},
                             {QStringLiteral("owner"), owner}});
}

} // namespace quolm::devserver
