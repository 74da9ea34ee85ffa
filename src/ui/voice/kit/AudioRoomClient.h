#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace quolm::ui {

// One client of the real-time audio kit: made for one join, it enters one
// room, captures and publishes the local microphone, plays the others, and
// is freed once. A failed call raises a Failure carrying the kit's own text.
// The kit's events are the signals below; user ids are text.
class AudioRoomClient : public QObject {
    Q_OBJECT
public:
    // What enterRoom is given: the credentials as the core API issued them,
    // with the scene of a real-time call; remote audio is received and plays
    // by itself, video never.
    struct RoomEntry {
        QString sdkAppId;
        QString userId;
        QString userSig;
        QString strRoomId;
    };
    struct LocalAudioStart {
        // Always true for this client: the microphone is published.
        bool publish = true;
        bool mute = false;
        // None: the kit's default microphone.
        std::optional<QString> microphoneId;
    };
    // Either field, or both.
    struct LocalAudioUpdate {
        std::optional<bool> mute;
        std::optional<QString> microphoneId;
    };
    // The kit's network report; a field the kit left out is none.
    struct NetworkQuality {
        std::optional<double> uplinkNetworkQuality;
        std::optional<double> downlinkNetworkQuality;
        std::optional<double> uplinkRtt;
        std::optional<double> downlinkRtt;
        std::optional<double> uplinkLoss;
        std::optional<double> downlinkLoss;

        bool operator==(const NetworkQuality &) const = default;
    };

    using QObject::QObject;
    ~AudioRoomClient() override = default;

    // Finishes once the room is entered.
    virtual QCoro::Task<> enterRoom(RoomEntry entry) = 0;
    virtual QCoro::Task<> startLocalAudio(LocalAudioStart start) = 0;
    virtual QCoro::Task<> updateLocalAudio(LocalAudioUpdate update) = 0;
    // 0–100, for that participant's playback.
    virtual void setRemoteAudioVolume(const QString &userId, int volume) = 0;
    virtual QCoro::Task<> stopLocalAudio() = 0;
    virtual QCoro::Task<> exitRoom() = 0;
    // Frees the client; it may raise like any other call. Nothing is called
    // on the client after it.
    virtual void destroy() = 0;

Q_SIGNALS:
    void remoteUserEnter(const QString &userId);
    void remoteUserExit(const QString &userId);
    void remoteAudioAvailable(const QString &userId);
    void remoteAudioUnavailable(const QString &userId);
    void networkQuality(const quolm::ui::AudioRoomClient::NetworkQuality &report);
    // state: "CONNECTED", "CONNECTING", "DISCONNECTED" (any other text
    // counts as disconnected).
    void connectionStateChanged(const QString &state, bool isReconnecting);
    // reason may be empty.
    void kickedOut(const QString &reason);
    // Not one of the kit's events: the local microphone's level, 0–100, at
    // most ten times a second while capturing, for a speaking indicator.
    void localAudioLevel(int level);
};

} // namespace quolm::ui
