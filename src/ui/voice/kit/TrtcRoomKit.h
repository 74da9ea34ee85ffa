#pragma once

// The audio kit of the Windows builds: Tencent Cloud TRTC's Windows C++ SDK.
// Built only with QUOLM_WITH_TRTC_SDK (the SDK is not part of this tree).

#include "ui/voice/kit/AudioRoomKit.h"

namespace liteav {
class ITRTCCloud;
}

namespace quolm::ui {

// One client per join over the SDK's cloud object; the device lists and the
// playback device through its device manager.
class TrtcRoomKit final : public AudioRoomKit {
public:
    TrtcRoomKit();
    ~TrtcRoomKit() override;

    std::unique_ptr<AudioRoomClient> create() override;
    // requestPermission has no meaning on Windows: the SDK lists what the
    // system allows.
    QCoro::Task<QList<Device>> microphoneList(bool requestPermission) override;
    QCoro::Task<QList<Device>> speakerList(bool requestPermission) override;
    QCoro::Task<> setCurrentSpeaker(QString deviceId) override;

private:
    liteav::ITRTCCloud *m_cloud;
};

} // namespace quolm::ui
