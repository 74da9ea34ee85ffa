#include "ui/voice/kit/SimulatedRoomKit.h"

#include "ui/voice/kit/SimulatedRoomClient.h"

namespace quolm::ui {

SimulatedRoomKit::SimulatedRoomKit(HttpClient &http, QUrl voiceOrigin)
    : m_http(http)
    , m_voiceOrigin(std::move(voiceOrigin)) {}

std::unique_ptr<AudioRoomClient> SimulatedRoomKit::create() {
    return std::make_unique<SimulatedRoomClient>(m_http, m_voiceOrigin);
}

QCoro::Task<QList<AudioRoomKit::Device>> SimulatedRoomKit::microphoneList(bool) {
    co_return QList<Device>{};
}

QCoro::Task<QList<AudioRoomKit::Device>> SimulatedRoomKit::speakerList(bool) {
    co_return QList<Device>{};
}

QCoro::Task<> SimulatedRoomKit::setCurrentSpeaker(QString deviceId) {
    m_speaker = std::move(deviceId);
    co_return;
}

} // namespace quolm::ui
