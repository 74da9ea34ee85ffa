#pragma once

#include "ui/voice/kit/AudioRoomKit.h"

#include <QUrl>

#include <memory>

namespace quolm::ui {

class AudioDeviceChoice;
class HttpClient;

// The audio kit of this platform's builds: the stand-in services' simulated
// voice room (SimulatedRoomClient) with the system's own audio devices
// through Qt Multimedia. Qt Multimedia stays untouched until the first
// listing or join, so a start-up without voice never pays for it.
class SimulatedRoomKit final : public AudioRoomKit {
public:
    SimulatedRoomKit(HttpClient &http, QUrl voiceOrigin);
    ~SimulatedRoomKit() override;

    std::unique_ptr<AudioRoomClient> create() override;
    // {deviceId: the device's id, label: its description}; empty without a
    // sound server. There is no permission to ask for on this platform.
    QCoro::Task<QList<Device>> microphoneList(bool requestPermission) override;
    QCoro::Task<QList<Device>> speakerList(bool requestPermission) override;
    // An id the lists do not hold raises "DEVICE_NOT_FOUND"; an empty one
    // goes back to the system's default.
    QCoro::Task<> setCurrentSpeaker(QString deviceId) override;

    const QString &currentSpeaker() const;

private:
    HttpClient &m_http;
    const QUrl m_voiceOrigin;
    // Shared with every client: a speaker chosen mid-call moves its playback.
    const std::shared_ptr<AudioDeviceChoice> m_devices;
};

} // namespace quolm::ui
