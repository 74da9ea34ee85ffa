#pragma once

#include "async/SerialQueue.h"
#include "async/SharedResult.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceJoinOptions.h"
#include "ui/voice/VoiceSnapshot.h"
#include "ui/voice/kit/AudioRoomClient.h"
#include "ui/voice/kit/AudioRoomKit.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace quolm::ui {

// The UI layer's one client of the voice room: join, leave, mute, choose the
// microphone and the speaker, and report what the kit does as a
// VoiceSnapshot. It knows nothing of orders or the core API; it is handed
// credentials.
//
// Three guards keep interleaved steps harmless. Every join, leave and
// kick-out advances a generation, and every step of a join and every kit
// event checks that its client and generation are still current. At most one
// join and one leave run. Local-audio changes go through one queue, and a
// client is torn down only once that queue has drained, so the kit never gets
// an update for a client it is freeing.
//
// Made once for the whole run; it must outlive the tasks it hands out.
class VoiceTransport : public QObject {
    Q_OBJECT
public:
    explicit VoiceTransport(AudioRoomKit &kit, QObject *parent = nullptr);
    ~VoiceTransport() override;

    // Finishes once the room is entered and the microphone published. Fails
    // with a "VOICE_" code or the kit's own text, which also becomes
    // `lastError` unless a leave or kick-out overtook the join.
    QCoro::Task<> join(VoiceCredentials credentials, VoiceJoinOptions options);
    // Never fails; ends "idle" unless a newer join or leave began meanwhile.
    // Calls while one runs share it.
    QCoro::Task<> leave();
    // Both fail with "VOICE_NOT_CONNECTED" unless connected and publishing.
    QCoro::Task<> setMuted(bool muted);
    QCoro::Task<> setMicrophone(QString deviceId);
    // Allowed in any state; the kit routes all playback there.
    QCoro::Task<> setSpeaker(QString deviceId);
    // 0–100 for every remote participant, now and later; anything else fails
    // with "VOICE_INVALID_VOLUME" and changes nothing.
    void setVolume(double volume);
    double volume() const { return m_playbackVolume; }
    // The kit's lists; a kit failure passes unchanged.
    QCoro::Task<QList<AudioRoomKit::Device>> microphoneList(bool requestPermission = true);
    QCoro::Task<QList<AudioRoomKit::Device>> speakerList(bool requestPermission = true);

    VoiceSnapshot current() const { return m_snapshot; }

Q_SIGNALS:
    // Every change, with a full copy; also when no value really changed
    // (network reports repeat).
    void changed(const quolm::ui::VoiceSnapshot &snapshot);
    // The current client's microphone level, 0–100, for a speaking
    // indicator; not part of the snapshot, so it never publishes.
    void localAudioLevel(int level);

private:
    // One kit client and its single disposal. Whoever may still tear the
    // client down (the join, a leave, a kick-out) holds the slot, so a second
    // request finds the first disposal instead of starting another.
    struct ClientSlot {
        std::unique_ptr<AudioRoomClient> client;
        std::optional<SharedResult<void>> disposal;
    };
    using Slot = std::shared_ptr<ClientSlot>;

    QCoro::Task<> runJoin(Slot slot, quint64 generation, VoiceCredentials credentials,
                          VoiceJoinOptions options);
    QCoro::Task<> finishLeave();
    QCoro::Task<> updateLocalAudio(AudioRoomClient::LocalAudioUpdate update);
    QCoro::Task<> applyLocalAudio(Slot slot, quint64 generation, AudioRoomClient::LocalAudioUpdate update);
    SharedResult<void> dispose(Slot slot);
    QCoro::Task<> runDisposal(Slot slot);
    QCoro::Task<> disposeAfterJoin(Slot slot, std::optional<SharedResult<void>> join);

    void connectEvents(const Slot &slot, quint64 generation);
    bool isCurrent(const ClientSlot *slot, quint64 generation) const;
    void checkpoint(const ClientSlot *slot, quint64 generation) const;
    void onRemoteAudioAvailable(const QString &userId);
    void onKickedOut(const QString &reason);
    void applyVolume(const QString &userId);
    void clearRoomRecord();
    // The six network fields back to none.
    void clearNetwork();
    void publish();

    AudioRoomKit &m_kit;
    VoiceSnapshot m_snapshot;
    double m_playbackVolume = 80;
    quint64 m_generation = 0;
    std::optional<SharedResult<void>> m_pendingJoin;
    std::optional<SharedResult<void>> m_pendingLeave;
    bool m_publishingAudio = false;
    SerialQueue m_audioQueue;
    Slot m_instance;
};

} // namespace quolm::ui
