/*
 * Runs the rooms in memory and exchanges JSON text messages with the sockets in them. accept()
 * parks a socket in m_waiting; onMessage() hands its first message to enter(), which checks the
 * signature and moves the socket into a room's client list. From then on its messages change its
 * audio state or end its stay. Control calls such as changeParticipant() and setNetwork() alter
 * the same rooms, and toRoom() passes the news to the clients. room() makes rooms on demand, and
 * they last until reset(). A socket found neither in m_waiting nor in a room is closing, and its
 * messages are ignored.
 */
#include "VoiceRoomHub.h"

#include "VoiceSigner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <utility>

namespace quolm::devserver {

namespace {

const QString typeKey = QStringLiteral("type");
const QString userIdKey = QStringLiteral("userId");

// The kit hands user ids and the app id over as numbers or as text; both
// mean the same participant.
QString idText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    // A whole number gives its digits, so 42 and "42" both become "42". For 1.5, toInteger() falls
    // back to 0, the comparison fails and the result is empty, which enter() refuses.
    if (value.isDouble() && value.toDouble() == double(value.toInteger()))
        return QString::number(value.toInteger());
    return {};
}

QJsonObject connectionState(const char *state, bool reconnecting) {
    return {{typeKey, QStringLiteral("connection-state")},
            {QStringLiteral("state"), QLatin1String(state)},
            {QStringLiteral("isReconnecting"), reconnecting}};
}

} // namespace

// The signer is kept by reference and must outlive the hub. The timer only gets its period here;
// updateTimer() starts it once there is a client.
VoiceRoomHub::VoiceRoomHub(const VoiceSigner &signer, MembersOf membersOf, QObject *parent)
    : QObject(parent)
    , m_signer(signer)
    , m_membersOf(std::move(membersOf)) {
    m_reports.setInterval(m_reportIntervalMs);
    connect(&m_reports, &QTimer::timeout, this, &VoiceRoomHub::report);
}

VoiceRoomHub::~VoiceRoomHub() = default;

// QTimer applies a new interval to a running timer at once and leaves a stopped one stopped, so
// this works with or without clients.
void VoiceRoomHub::setReportIntervalMs(int ms) {
    m_reportIntervalMs = ms;
    m_reports.setInterval(ms);
}

QJsonObject VoiceRoomHub::event(const char *type, const QString &userId) {
    return {{typeKey, QLatin1String(type)}, {userIdKey, userId}};
}

void VoiceRoomHub::send(QWebSocket *socket, const QJsonObject &message) {
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// Only clients have sockets, so a room with participants alone takes the message silently. The
// except socket is the client that caused the change and knows of it already.
void VoiceRoomHub::toRoom(const Room &room, const QJsonObject &message, const QWebSocket *except) {
    for (const Client &client : room.clients) {
        if (client.socket != except)
            send(client.socket, message);
    }
}

// The pointer leads into m_rooms, and a later insert may move the hash's values, so don't hold it
// across a call that can make another room. Null means an empty key or one that m_membersOf
// doesn't know.
VoiceRoomHub::Room *VoiceRoomHub::room(const QString &roomKey) {
    if (roomKey.isEmpty())
        return nullptr;
    const auto it = m_rooms.find(roomKey);
    if (it != m_rooms.end())
        return &*it;
    // A room comes to life the first time anybody looks at it, with whoever
    // the demo world puts there at that moment.
    const std::optional<QList<VoiceRoomBook::Member>> members = m_membersOf(roomKey);
    // No answer means an unknown key; an empty list is a known room with nobody in it and still
    // gets made.
    if (!members)
        return nullptr;
    // The people and the default network are copied once. Later changes of the member source don't
    // reach this room until reset() has forgotten it and it is made anew.
    Room made;
    made.key = roomKey;
    made.network = m_defaultNetwork;
    for (const VoiceRoomBook::Member &member : *members)
        made.participants.append({member.userId, member.displayName});
    return &*m_rooms.insert(roomKey, made);
}

void VoiceRoomHub::accept(std::unique_ptr<QWebSocket> owned) {
    if (!owned)
        return;
    // Ownership passes from the unique_ptr to the hub as QObject parent; the disconnected handler
    // below frees the socket when its connection ends.
    QWebSocket *socket = owned.release();
    socket->setParent(this);
    m_waiting.append(socket);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onMessage(socket, text); });
    // By now the socket may be waiting, in a room or in neither; leave() and removeAll() do
    // nothing where it is absent. deleteLater() is needed because this runs inside the socket's
    // own signal.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        leave(socket);
        m_waiting.removeAll(socket);
        socket->deleteLater();
    });
}

// The error message must go out before the close. Once the socket is out of m_waiting, onMessage()
// ignores whatever it still sends while closing.
void VoiceRoomHub::refuse(QWebSocket *socket, const QString &code) {
    send(socket, {{typeKey, QStringLiteral("error")}, {QStringLiteral("error"), code}});
    m_waiting.removeAll(socket);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, code);
}

// Searches every room. Both pointers are null for a socket that hasn't entered, and the client
// pointer is dead as soon as that room's client list changes.
std::pair<VoiceRoomHub::Room *, VoiceRoomHub::Client *> VoiceRoomHub::clientOf(QWebSocket *socket) {
    for (Room &room : m_rooms) {
        for (Client &client : room.clients) {
            if (client.socket == socket)
                return {&room, &client};
        }
    }
    return {nullptr, nullptr};
}

void VoiceRoomHub::onMessage(QWebSocket *socket, const QString &text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that isn't a JSON object gives an empty message and type. A waiting socket is refused
    // for it, while one already in a room gets VOICE_MESSAGE_INVALID and stays.
    const QJsonObject message = document.object();
    const QString type = message.value(typeKey).toString();
    const auto [inRoom, client] = clientOf(socket);
    if (!client) {
        if (!m_waiting.contains(socket))
            return; // closing already
        if (!document.isObject() || type != QLatin1String("enter"))
            return refuse(socket, QStringLiteral("VOICE_ENTER_REQUIRED"));
        return enter(socket, message);
    }
    if (type == QLatin1String("audio"))
        return updateAudio(*inRoom, *client, message);
    if (type == QLatin1String("exit")) {
        // Leaving first tells the others right away; when the disconnected signal follows, its own
        // leave() finds no client and sends no second exit.
        leave(socket);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("exit"));
        return;
    }
    send(socket, {{typeKey, QStringLiteral("error")},
                  {QStringLiteral("error"), type == QLatin1String("enter")
                                                ? QStringLiteral("VOICE_ALREADY_ENTERED")
                                                : QStringLiteral("VOICE_MESSAGE_INVALID")}});
}

// Every check comes before the first change, so a refused entry leaves the rooms' clients as they
// were. The signature is checked against this very user id and room key, so credentials signed for
// another pair don't fit.
void VoiceRoomHub::enter(QWebSocket *socket, const QJsonObject &message) {
    const QString appId = idText(message.value(QLatin1String("sdkAppId")));
    const QString userId = idText(message.value(userIdKey));
    const QString roomKey = message.value(QLatin1String("strRoomId")).toString();
    const QJsonValue userSig = message.value(QLatin1String("userSig"));
    if (userId.isEmpty() || roomKey.isEmpty() || !userSig.isString())
        return refuse(socket, QStringLiteral("VOICE_ENTER_INVALID"));
    if (appId != QString::number(sdkAppId))
        return refuse(socket, QStringLiteral("VOICE_SDK_APP_ID_INVALID"));
    const VoiceSigner::Check check = m_signer.check(userSig.toString(), userId, roomKey);
    if (check != VoiceSigner::Check::Valid)
        return refuse(socket, VoiceSigner::code(check));
    // Looked up before the kick, so that asking for an unknown room doesn't cost the user the
    // place it already has.
    if (!room(roomKey))
        return refuse(socket, QStringLiteral("VOICE_ROOM_NOT_FOUND"));

    // The kit user's earlier place goes first, so the room never holds the
    // same user twice.
    kick(userId, QStringLiteral("kick"));
    // The check above made sure the room exists and kick() takes out clients, not rooms, so this
    // pointer can't be null.
    Room &entered = *room(roomKey);
    m_waiting.removeAll(socket);
    send(socket,
         {{typeKey, QStringLiteral("entered")}, {QStringLiteral("strRoomId"), roomKey}, {userIdKey, userId}});
    send(socket, connectionState("CONNECTED", false));
    // The newcomer is brought up to date with the same events the others got as things happened. A
    // muted participant is announced without audio, and one marked as speaking while muted isn't
    // reported as speaking.
    for (const Participant &participant : std::as_const(entered.participants)) {
        send(socket, event("remote-user-enter", participant.userId));
        if (!participant.muted)
            send(socket, event("remote-audio-available", participant.userId));
        if (participant.speaking && !participant.muted) {
            QJsonObject speaking = event("speaking", participant.userId);
            speaking.insert(QStringLiteral("speaking"), true);
            speaking.insert(QStringLiteral("volume"), participant.volume);
            send(socket, speaking);
        }
    }
    for (const Client &other : std::as_const(entered.clients)) {
        send(socket, event("remote-user-enter", other.userId));
        if (other.audible())
            send(socket, event("remote-audio-available", other.userId));
    }
    // Sent before the client is appended, so the newcomer doesn't hear of its own entry. Its
    // publish flag starts false, so no audio event is due until updateAudio() turns it on.
    toRoom(entered, event("remote-user-enter", userId));
    entered.clients.append(Client{socket, userId});
    updateTimer();
}

// publish and mute must both be present in each message, and a malformed one changes nothing. The
// others hear only a change of audible(): going from publish off to publish on with mute on stays
// silent, and a later mute off sends remote-audio-available.
void VoiceRoomHub::updateAudio(Room &room, Client &client, const QJsonObject &message) {
    const QJsonValue publish = message.value(QLatin1String("publish"));
    const QJsonValue mute = message.value(QLatin1String("mute"));
    const QJsonValue microphone = message.value(QLatin1String("microphoneId"));
    if (!publish.isBool() || !mute.isBool() ||
        !(microphone.isUndefined() || microphone.isNull() || microphone.isString())) {
        send(client.socket, {{typeKey, QStringLiteral("error")},
                             {QStringLiteral("error"), QStringLiteral("VOICE_MESSAGE_INVALID")}});
        return;
    }
    const bool wasAudible = client.audible();
    client.publish = publish.toBool();
    client.mute = mute.toBool();
    // A missing microphoneId keeps the previous choice, while an explicit null replaces it.
    if (!microphone.isUndefined())
        client.microphoneId = microphone;
    if (wasAudible != client.audible())
        toRoom(room,
               event(client.audible() ? "remote-audio-available" : "remote-audio-unavailable", client.userId),
               client.socket);
}

// Does nothing for a socket without a client, so callers may leave first and let the disconnected
// handler call it again.
void VoiceRoomHub::leave(QWebSocket *socket) {
    const auto [inRoom, client] = clientOf(socket);
    if (!client)
        return;
    // Copied because removeIf() destroys the client that the pointer refers to, and the exit event
    // still needs the id.
    const QString userId = client->userId;
    inRoom->clients.removeIf([socket](const Client &c) { return c.socket == socket; });
    toRoom(*inRoom, event("remote-user-exit", userId));
    updateTimer();
}

// Gives a list of its own, so kick() and drop() can go through it while leave() shrinks the client
// lists.
QList<QWebSocket *> VoiceRoomHub::socketsOf(const QString &userId) const {
    QList<QWebSocket *> sockets;
    for (const Room &room : std::as_const(m_rooms)) {
        for (const Client &client : room.clients) {
            if (client.userId == userId)
                sockets.append(client.socket);
        }
    }
    return sockets;
}

int VoiceRoomHub::drop(const QString &userId) {
    const QList<QWebSocket *> dropped = socketsOf(userId);
    // The room hears the exit at once through leave(). abort() then cuts the connection without a
    // closing handshake, so the dropped client gets no reason.
    for (QWebSocket *socket : dropped) {
        leave(socket);
        socket->abort();
    }
    return int(dropped.size());
}

int VoiceRoomHub::kick(const QString &userId, const QString &reason) {
    const QList<QWebSocket *> kicked = socketsOf(userId);
    // The order matters: the kicked message needs an open socket, and leave() must come before
    // close() so that the others learn of the exit now and not when the handshake ends.
    for (QWebSocket *socket : std::as_const(kicked)) {
        send(socket, {{typeKey, QStringLiteral("kicked")}, {QStringLiteral("reason"), reason}});
        leave(socket);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("kicked"));
    }
    return int(kicked.size());
}

// Works out the state before and after the change and sends only the events that differ. Fields
// left unset in the change keep their value, or the default for a new participant.
VoiceRoomHub::Outcome VoiceRoomHub::changeParticipant(const QString &roomKey, const QString &userId,
                                                      const ParticipantChange &change) {
    Room *found = room(roomKey);
    if (!found)
        return Outcome::RoomNotFound;
    // A connected client controls its own audio through updateAudio(), so its id can't also be
    // moved or added as a participant here.
    for (const Client &client : std::as_const(found->clients)) {
        if (client.userId == userId)
            return Outcome::ParticipantIsClient;
    }
    Participant *participant = nullptr;
    for (Participant &present : found->participants) {
        if (present.userId == userId)
            participant = &present;
    }
    const bool added = !participant;
    if (added) {
        found->participants.append({userId, change.displayName.isEmpty() ? userId : change.displayName});
        participant = &found->participants.last();
    }
    const bool wasMuted = participant->muted;
    // Speaking counts only while unmuted, before and after alike. Muting somebody who speaks
    // therefore sends speaking false, and since the flag itself is kept, unmuting sends speaking
    // true again.
    const bool wasSpeaking = participant->speaking && !participant->muted;
    const int oldVolume = participant->volume;
    participant->muted = change.muted.value_or(participant->muted);
    participant->volume = change.volume.value_or(participant->volume);
    participant->speaking = change.speaking.value_or(participant->speaking);
    const bool speaking = participant->speaking && !participant->muted;

    if (added)
        toRoom(*found, event("remote-user-enter", userId));
    // A new participant is announced as audible unless it starts muted; for a known one only a
    // flip of muted counts. With nothing set, a new one causes remote-user-enter and
    // remote-audio-available.
    if (added ? !participant->muted : wasMuted != participant->muted)
        toRoom(*found,
               event(participant->muted ? "remote-audio-unavailable" : "remote-audio-available", userId));
    // A new volume matters only during speech: going from 100 to 60 while silent is stored without
    // an event and travels with the next speaking message.
    if (speaking != wasSpeaking || (speaking && oldVolume != participant->volume)) {
        QJsonObject message = event("speaking", userId);
        message.insert(QStringLiteral("speaking"), speaking);
        message.insert(QStringLiteral("volume"), participant->volume);
        toRoom(*found, message);
    }
    return Outcome::Done;
}

VoiceRoomHub::Outcome VoiceRoomHub::removeParticipant(const QString &roomKey, const QString &userId) {
    Room *found = room(roomKey);
    if (!found)
        return Outcome::RoomNotFound;
    // removeIf() returns how many it removed, so zero means nobody had that id and no exit event
    // is sent. Clients aren't searched; kick() is for them.
    if (!found->participants.removeIf([&userId](const Participant &p) { return p.userId == userId; }))
        return Outcome::ParticipantNotFound;
    toRoom(*found, event("remote-user-exit", userId));
    return Outcome::Done;
}

// Naming a known room that nobody has looked at yet creates it. With an empty key the default
// changes too, but the interruption reaches only rooms that exist now.
bool VoiceRoomHub::setNetwork(const QString &roomKey, const Network &network, int interruptMs) {
    QList<Room *> rooms;
    if (roomKey.isEmpty()) {
        m_defaultNetwork = network;
        for (Room &each : m_rooms)
            rooms.append(&each);
    } else if (Room *found = room(roomKey)) {
        rooms.append(found);
    } else {
        return false;
    }
    for (Room *each : std::as_const(rooms)) {
        each->network = network;
        if (interruptMs > 0)
            interrupt(*each, interruptMs);
    }
    return true;
}

// Not const because room() may create the room it is asked about, which then has the default
// network.
std::optional<VoiceRoomHub::Network> VoiceRoomHub::network(const QString &roomKey) {
    if (roomKey.isEmpty())
        return m_defaultNetwork;
    const Room *found = room(roomKey);
    return found ? std::optional(found->network) : std::nullopt;
}

// Each interruption takes the next number and its timer remembers it. After 3000 ms at time 0 and
// 5000 ms at time 1000, the first timer fires at 3000 with 1 while the room holds 2, so the
// clients hear CONNECTED only at 6000.
void VoiceRoomHub::interrupt(Room &room, int ms) {
    // A later interruption, or a reset, makes this one's end a no-op.
    const quint64 interruption = ++room.interruption;
    room.reconnecting = true;
    toRoom(room, connectionState("CONNECTING", true));
    // Captures a copy of the key, not the room, because the room may have moved or gone when the
    // timer fires.
    QTimer::singleShot(ms, this, [this, key = room.key, interruption] {
        const auto it = m_rooms.find(key);
        if (it == m_rooms.end() || it->interruption != interruption)
            return;
        it->reconnecting = false;
        toRoom(*it, connectionState("CONNECTED", false));
    });
}

// Both directions get the same figures, as a room holds one quality, round trip and loss.
void VoiceRoomHub::report() {
    for (const Room &room : std::as_const(m_rooms)) {
        // A connection that is being re-established has nothing to measure.
        if (room.reconnecting)
            continue;
        toRoom(room, {
                         {typeKey, QStringLiteral("network-quality")},
                         {QStringLiteral("uplinkNetworkQuality"), room.network.quality},
                         {QStringLiteral("downlinkNetworkQuality"), room.network.quality},
                         {QStringLiteral("uplinkRTT"), room.network.rttMs},
                         {QStringLiteral("downlinkRTT"), room.network.rttMs},
                         {QStringLiteral("uplinkLoss"), room.network.loss},
                         {QStringLiteral("downlinkLoss"), room.network.loss},
                     });
    }
}

// Must run after each change in the number of clients. start() on a running timer would begin its
// period again, so frequent entries could hold back the reports; hence the isActive() check.
void VoiceRoomHub::updateTimer() {
    if (clientCount() == 0)
        m_reports.stop();
    else if (!m_reports.isActive())
        m_reports.start();
}

int VoiceRoomHub::clientCount() const {
    int count = 0;
    for (const Room &room : m_rooms)
        count += int(room.clients.size());
    return count;
}

// Doesn't make the room, unlike room(), so listing rooms has no side effect. Three participants
// and one client give 4; an untouched room gives the size of its member list.
int VoiceRoomHub::memberCount(const QString &roomKey) const {
    const auto it = m_rooms.constFind(roomKey);
    if (it != m_rooms.cend())
        return int(it->participants.size() + it->clients.size());
    const std::optional<QList<VoiceRoomBook::Member>> members = m_membersOf(roomKey);
    return members ? int(members->size()) : 0;
}

// Reads without creating: a key that has no room yet gives an empty array. In each room the
// participants come before the clients.
QJsonArray VoiceRoomHub::state(const QString &roomKey) const {
    QJsonArray rooms;
    // In key order: a test or a person reading the state twice sees one order.
    QStringList keys = m_rooms.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        const Room &room = *m_rooms.constFind(key);
        if (!roomKey.isEmpty() && room.key != roomKey)
            continue;
        QJsonArray members;
        for (const Participant &participant : room.participants) {
            members.append(QJsonObject{{userIdKey, participant.userId},
                                       {QStringLiteral("displayName"), participant.displayName},
                                       {QStringLiteral("kind"), QStringLiteral("participant")},
                                       {QStringLiteral("muted"), participant.muted},
                                       {QStringLiteral("volume"), participant.volume},
                                       {QStringLiteral("speaking"), participant.speaking}});
        }
        // A client has no display name, volume or speaking flag to show. An undefined microphone
        // is written as null, since QJsonObject would drop the key otherwise.
        for (const Client &client : room.clients) {
            members.append(
                QJsonObject{{userIdKey, client.userId},
                            {QStringLiteral("kind"), QStringLiteral("client")},
                            {QStringLiteral("publish"), client.publish},
                            {QStringLiteral("muted"), client.mute},
                            {QStringLiteral("microphoneId"),
                             client.microphoneId.isUndefined() ? QJsonValue() : client.microphoneId}});
        }
        rooms.append(QJsonObject{
            {QStringLiteral("strRoomId"), room.key},
            {QStringLiteral("members"), members},
            {QStringLiteral("network"), QJsonObject{{QStringLiteral("quality"), room.network.quality},
                                                    {QStringLiteral("rttMs"), room.network.rttMs},
                                                    {QStringLiteral("loss"), room.network.loss}}},
            {QStringLiteral("reconnecting"), room.reconnecting},
        });
    }
    return rooms;
}

// The sockets are gathered before the rooms are cleared, because the client lists are the only
// record of those that entered.
void VoiceRoomHub::reset() {
    QList<QWebSocket *> open = std::exchange(m_waiting, {});
    for (const Room &room : std::as_const(m_rooms)) {
        for (const Client &client : room.clients)
            open.append(client.socket);
    }
    // Emptied before any socket closes: the disconnected handlers then find no client and send no
    // exit events, and late messages are ignored.
    m_rooms.clear();
    m_defaultNetwork = {};
    setReportIntervalMs(defaultReportIntervalMs);
    // Needed here because the clients vanish without leave(), so updateTimer() isn't called.
    m_reports.stop();
    for (QWebSocket *socket : std::as_const(open))
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("reset"));
}

} // namespace quolm::devserver
