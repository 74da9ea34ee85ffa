/*
 * Exchanges JSON text messages with the room over a WebSocket and turns them into signals,
 * microphone capture and the speech tone. enterRoom stores the credentials, opens the socket and
 * waits; the connected socket sends them, and the room's answer, a disconnect or the destructor
 * settles the wait. After a first entry, a drop starts a timer that opens a new socket with the
 * same credentials. Once m_leaving is set, by a leave, a kick or a failed entry, no socket is
 * opened again.
 */
#include "ui/voice/kit/SimulatedRoomClient.h"

#include "common/Failure.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace quolm::ui {
namespace {

const QString typeKey = QStringLiteral("type");

// A missing or non-numeric field becomes none, so it stays distinct from a reported 0.
std::optional<double> numberOf(const QJsonObject &message, const char *key) {
    const QJsonValue value = message.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// The room may send an id as a number or as text; 42 and "42" both become the text "42", so they
// meet the same entry in the volume and speaker tables.
QString userOf(const QJsonObject &message) {
    const QJsonValue value = message.value(QLatin1String("userId"));
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

} // namespace

SimulatedRoomClient::SimulatedRoomClient(HttpClient &http, QUrl voiceOrigin,
                                         std::shared_ptr<AudioDeviceChoice> devices, QObject *parent)
    : AudioRoomClient(parent)
    , m_http(http)
    , m_url(roomUrl(voiceOrigin))
    , m_speech(std::move(devices)) {
    connect(&m_microphone, &MicrophoneLevelMeter::level, this, &SimulatedRoomClient::localAudioLevel);
    m_reenter.setSingleShot(true);
    m_reenter.setInterval(reenterDelayMs);
    connect(&m_reenter, &QTimer::timeout, this, &SimulatedRoomClient::open);
}

SimulatedRoomClient::~SimulatedRoomClient() {
    // A coroutine may still be waiting in enterRoom; rejecting the result ends that wait with an
    // error.
    m_leaving = true;
    m_firstEntry.reject(std::make_exception_ptr(Failure(QStringLiteral("VOICE_ROOM_CLOSED"))));
}

// Host and port are kept from the origin; its path is replaced, and its query and fragment are
// dropped.
QUrl SimulatedRoomClient::roomUrl(const QUrl &voiceOrigin) {
    QUrl url = voiceOrigin;
    url.setScheme(voiceOrigin.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                 : QStringLiteral("ws"));
    url.setPath(QLatin1String(roomPath));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<> SimulatedRoomClient::enterRoom(RoomEntry entry) {
    // One client enters one room: the stored entry is never cleared, so a second call fails even
    // after a refused first one.
    if (m_entry)
        throw Failure(QStringLiteral("VOICE_ALREADY_ENTERED"));
    m_entry = std::move(entry);
    open();
    // The coroutine waits on its own copy, not on the member, which goes away with the client.
    const SharedResult<void> entering = m_firstEntry;
    co_await entering;
}

void SimulatedRoomClient::open() {
    // Also reached from the re-entry timer, so a client that has since begun to leave must stop
    // here.
    if (m_leaving || !m_entry)
        return;
    m_socket = m_http.openWebSocket(m_url);
    QWebSocket *socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, &SimulatedRoomClient::sendEnter);
    connect(socket, &QWebSocket::textMessageReceived, this, &SimulatedRoomClient::onMessage);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // A late disconnect from a socket that has been replaced or released must not count as a
        // drop of the current one.
        if (m_socket.get() == socket)
            onDisconnected();
    });
}

void SimulatedRoomClient::sendEnter() {
    if (!m_entry)
        return;
    // The signature travels in the message, never in the address.
    send({{typeKey, QStringLiteral("enter")},
          {QStringLiteral("sdkAppId"), m_entry->sdkAppId},
          {QStringLiteral("userId"), m_entry->userId},
          {QStringLiteral("userSig"), m_entry->userSig},
          {QStringLiteral("strRoomId"), m_entry->strRoomId}});
}

void SimulatedRoomClient::send(const QJsonObject &message) {
    // Without a working connection the message is dropped, not queued. The local audio survives
    // that because its state is kept in members and sent again after a re-entry.
    if (m_socket && m_socket->isValid())
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void SimulatedRoomClient::sendAudio() {
    QJsonObject message{{typeKey, QStringLiteral("audio")},
                        {QStringLiteral("publish"), m_publish},
                        {QStringLiteral("mute"), m_mute}};
    if (m_microphoneId)
        message.insert(QStringLiteral("microphoneId"), *m_microphoneId);
    send(message);
}

void SimulatedRoomClient::onMessage(const QString &text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(typeKey).toString();
    if (type == QLatin1String("entered")) {
        // Stays true across drops, so a second "entered" marks a return. The first one emits no
        // connection state; it only completes enterRoom.
        const bool again = m_entered;
        m_entered = true;
        if (again) {
            // Back after a drop: the room learns the local audio again.
            if (m_publish)
                sendAudio();
            Q_EMIT connectionStateChanged(QStringLiteral("CONNECTED"), false);
        }
        m_firstEntry.resolve();
    } else if (type == QLatin1String("error")) {
        const QString code = message.value(QLatin1String("error")).toString();
        // A refusal before the entry is final: m_leaving keeps the disconnect that may follow from
        // being handled as well. After the entry, errors are ignored here.
        if (!m_entered) {
            m_leaving = true;
            m_firstEntry.reject(std::make_exception_ptr(
                Failure(code.isEmpty() ? QStringLiteral("VOICE_ROOM_REFUSED") : code)));
        }
    } else if (type == QLatin1String("remote-user-enter")) {
        Q_EMIT remoteUserEnter(userOf(message));
    } else if (type == QLatin1String("remote-user-exit")) {
        // Someone who leaves while speaking may send no further "speaking" message, so the tone is
        // ended here.
        m_speech.setSpeaking(userOf(message), false, 0);
        Q_EMIT remoteUserExit(userOf(message));
    } else if (type == QLatin1String("remote-audio-available")) {
        Q_EMIT remoteAudioAvailable(userOf(message));
    } else if (type == QLatin1String("remote-audio-unavailable")) {
        m_speech.setSpeaking(userOf(message), false, 0);
        Q_EMIT remoteAudioUnavailable(userOf(message));
    } else if (type == QLatin1String("speaking")) {
        // Messages may still arrive while the socket closes, and one of them must not start the
        // tone again after the devices were stopped.
        if (!m_leaving)
            m_speech.setSpeaking(userOf(message), message.value(QLatin1String("speaking")).toBool(),
                                 message.value(QLatin1String("volume")).toInt(100));
    } else if (type == QLatin1String("connection-state")) {
        Q_EMIT connectionStateChanged(message.value(QLatin1String("state")).toString(),
                                      message.value(QLatin1String("isReconnecting")).toBool());
    } else if (type == QLatin1String("network-quality")) {
        // The values are matched by position, so their order must be that of the fields in
        // NetworkQuality.
        Q_EMIT networkQuality({numberOf(message, "uplinkNetworkQuality"),
                               numberOf(message, "downlinkNetworkQuality"), numberOf(message, "uplinkRTT"),
                               numberOf(message, "downlinkRTT"), numberOf(message, "uplinkLoss"),
                               numberOf(message, "downlinkLoss")});
    } else if (type == QLatin1String("kicked")) {
        // The room closes the socket next: this client does not come back.
        m_leaving = true;
        // Stopped before the signal, so its listeners find the microphone and the tone already
        // silent.
        stopDevices();
        Q_EMIT kickedOut(message.value(QLatin1String("reason")).toString());
    }
}

// Three cases: a disconnect while leaving is expected and ignored; one before the first entry
// fails enterRoom for good; one after it schedules another attempt in 1000 ms. As m_entered stays
// true, a retry that disconnects again lands in the third case again.
void SimulatedRoomClient::onDisconnected() {
    if (m_leaving)
        return;
    if (!m_entered) {
        m_leaving = true;
        m_firstEntry.reject(std::make_exception_ptr(Failure(QStringLiteral("VOICE_ROOM_UNREACHABLE"))));
        return;
    }
    // The room tells again who speaks once this client is back in.
    m_speech.silenceAll();
    Q_EMIT connectionStateChanged(QStringLiteral("CONNECTING"), true);
    m_reenter.start();
}

QCoro::Task<> SimulatedRoomClient::startLocalAudio(LocalAudioStart start) {
    m_publish = start.publish;
    m_mute = start.mute;
    m_microphoneId = start.microphoneId;
    sendAudio();
    // Muting comes before start, so a join that begins muted never opens the microphone, not even
    // briefly.
    m_microphone.setMuted(m_mute);
    if (m_publish)
        m_microphone.start(m_microphoneId.value_or(QString()));
    else
        m_microphone.stop();
    co_return;
}

QCoro::Task<> SimulatedRoomClient::updateLocalAudio(LocalAudioUpdate update) {
    if (update.mute)
        m_mute = *update.mute;
    // Compared before the new id is stored, or the two would always match. An update that only
    // mutes, or names the same microphone, does not restart the capture.
    const bool switching = update.microphoneId && update.microphoneId != m_microphoneId;
    if (update.microphoneId)
        m_microphoneId = update.microphoneId;
    sendAudio();
    m_microphone.setMuted(m_mute);
    // While muted, start only records the new device, and unmuting opens it. While nothing is
    // published, the id is just stored and sent.
    if (switching && m_publish)
        m_microphone.start(m_microphoneId.value_or(QString()));
    co_return;
}

void SimulatedRoomClient::setRemoteAudioVolume(const QString &userId, int volume) {
    // This copy answers remoteVolume as given; the tone keeps its own, limited to 0–100.
    m_volumes.insert(userId, volume);
    m_speech.setPlaybackVolume(userId, volume);
}

QCoro::Task<> SimulatedRoomClient::stopLocalAudio() {
    m_publish = false;
    sendAudio();
    m_microphone.stop();
    co_return;
}

QCoro::Task<> SimulatedRoomClient::exitRoom() {
    // Set before the socket closes, so that the disconnect is not taken for a drop and followed by
    // a re-entry. The "exit" message has to go out before the close, since send drops it
    // afterwards.
    m_leaving = true;
    m_reenter.stop();
    stopDevices();
    send({{typeKey, QStringLiteral("exit")}});
    if (m_socket)
        m_socket->close();
    co_return;
}

// Sends nothing to the room, unlike exitRoom, and works without it having run. The flag and the
// stopped timer keep the released socket from being replaced.
void SimulatedRoomClient::destroy() {
    m_leaving = true;
    m_reenter.stop();
    stopDevices();
    m_socket.reset();
}

void SimulatedRoomClient::stopDevices() {
    m_microphone.stop();
    m_speech.silenceAll();
}

} // namespace quolm::ui
