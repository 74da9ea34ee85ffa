#pragma once

#include "ui/voice/kit/AudioRoomKit.h"

#include <QUrl>

namespace quolm::ui {

class HttpClient;

// The audio kit of this platform's builds: the stand-in services' simulated
// voice room (SimulatedRoomClient). It lists no devices yet, so every join
// uses the system's default microphone and speaker.
class SimulatedRoomKit final : public AudioRoomKit {
public:
    SimulatedRoomKit(HttpClient &http, QUrl voiceOrigin);

    std::unique_ptr<AudioRoomClient> create() override;
    QCoro::Task<QList<Device>> microphoneList(bool requestPermission) override;
    QCoro::Task<QList<Device>> speakerList(bool requestPermission) override;
    QCoro::Task<> setCurrentSpeaker(QString deviceId) override;

    const QString &currentSpeaker() const { return m_speaker; }

private:
    HttpClient &m_http;
    const QUrl m_voiceOrigin;
    QString m_speaker;
};

} // namespace quolm::ui
