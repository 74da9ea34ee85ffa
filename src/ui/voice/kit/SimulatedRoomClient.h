#pragma once

#include "async/SharedResult.h"
#include "ui/net/HttpClient.h"
#include "ui/voice/kit/AudioRoomClient.h"
#include "ui/voice/kit/MicrophoneLevelMeter.h"
#include "ui/voice/kit/RemoteSpeechTone.h"

#include <QHash>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace quolm::ui {

// A client of the stand-in services' simulated voice room, spoken over a
// WebSocket on the voice origin: it enters with the credentials, tells the
// room its local audio (published, muted, which microphone) and turns what
// the room sends (participants, their audio, connection states, network
// reports, kicks) into the kit's events. A socket that drops after the
// entry shows "CONNECTING" with reconnecting, and the client enters again.
// The devices are real: the chosen microphone's level while publishing,
// and a tone on the kit's speaker while a participant speaks.
class AudioDeviceChoice;

class SimulatedRoomClient final : public AudioRoomClient {
    Q_OBJECT
public:
    static constexpr const char *roomPath = "/voice/room";
    static constexpr int reenterDelayMs = 1000;

    SimulatedRoomClient(HttpClient &http, QUrl voiceOrigin, std::shared_ptr<AudioDeviceChoice> devices,
                        QObject *parent = nullptr);
    ~SimulatedRoomClient() override;

    QCoro::Task<> enterRoom(RoomEntry entry) override;
    QCoro::Task<> startLocalAudio(LocalAudioStart start) override;
    QCoro::Task<> updateLocalAudio(LocalAudioUpdate update) override;
    void setRemoteAudioVolume(const QString &userId, int volume) override;
    QCoro::Task<> stopLocalAudio() override;
    QCoro::Task<> exitRoom() override;
    void destroy() override;

    // The playback volume of that participant, 100 unless set.
    int remoteVolume(const QString &userId) const { return m_volumes.value(userId, 100); }
    bool entered() const { return m_entered; }
    const RemoteSpeechTone &speech() const { return m_speech; }
    const MicrophoneLevelMeter &microphone() const { return m_microphone; }

    // The room's address for that voice origin: ws: for http:, wss: for
    // https:.
    static QUrl roomUrl(const QUrl &voiceOrigin);

private:
    void open();
    void sendEnter();
    void sendAudio();
    void send(const QJsonObject &message);
    void onMessage(const QString &text);
    void onDisconnected();
    void stopDevices();

    HttpClient &m_http;
    const QUrl m_url;
    WebSocketPtr m_socket;
    std::optional<RoomEntry> m_entry;
    // The first entry's outcome; later ones (after a drop) are the client's
    // own business.
    SharedResult<void> m_firstEntry;
    bool m_entered = false;
    bool m_leaving = false;
    bool m_publish = false;
    bool m_mute = false;
    std::optional<QString> m_microphoneId;
    QHash<QString, int> m_volumes;
    QTimer m_reenter;
    MicrophoneLevelMeter m_microphone;
    RemoteSpeechTone m_speech;
};

} // namespace quolm::ui
