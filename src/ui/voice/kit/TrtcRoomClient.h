#pragma once

// Built only with QUOLM_WITH_TRTC_SDK.

#include "async/SharedResult.h"
#include "ui/voice/kit/AudioRoomClient.h"

#include <ITRTCCloud.h>

namespace quolm::ui {

// A join over the SDK's cloud object. The SDK reports through one callback
// object; each report is handed to the event loop and becomes the kit event
// of the same meaning. Entering and leaving the room finish when the SDK
// says so.
class TrtcRoomClient final : public AudioRoomClient, public liteav::ITRTCCloudCallback {
    Q_OBJECT
public:
    explicit TrtcRoomClient(liteav::ITRTCCloud &cloud, QObject *parent = nullptr);
    ~TrtcRoomClient() override;

    QCoro::Task<> enterRoom(RoomEntry entry) override;
    QCoro::Task<> startLocalAudio(LocalAudioStart start) override;
    QCoro::Task<> updateLocalAudio(LocalAudioUpdate update) override;
    void setRemoteAudioVolume(const QString &userId, int volume) override;
    QCoro::Task<> stopLocalAudio() override;
    QCoro::Task<> exitRoom() override;
    void destroy() override;

    // ITRTCCloudCallback (called by the SDK).
    void onError(TXLiteAVError errCode, const char *errMsg, void *extraInfo) override;
    void onWarning(TXLiteAVWarning, const char *, void *) override {}
    void onEnterRoom(int result) override;
    void onExitRoom(int reason) override;
    void onRemoteUserEnterRoom(const char *userId) override;
    void onRemoteUserLeaveRoom(const char *userId, int reason) override;
    void onUserAudioAvailable(const char *userId, bool available) override;
    void onNetworkQuality(liteav::TRTCQualityInfo localQuality, liteav::TRTCQualityInfo *remoteQuality,
                          uint32_t remoteQualityCount) override;
    void onStatistics(const liteav::TRTCStatistics &statistics) override;
    void onConnectionLost() override;
    void onTryToReconnect() override;
    void onConnectionRecovery() override;
    void onUserVoiceVolume(liteav::TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount,
                           uint32_t totalVolume) override;

private:
    void emitNetwork();

    liteav::ITRTCCloud &m_cloud;
    SharedResult<void> m_entered;
    SharedResult<void> m_exited;
    bool m_destroyed = false;
    NetworkQuality m_network;
};

} // namespace quolm::ui
