/*
 * Hands out simulated room clients and answers device queries from the system's own lists. The kit
 * and the clients it creates share one AudioDeviceChoice, which is where setCurrentSpeaker()
 * records a choice. The HTTP client is held by reference, so it must outlive the kit.
 */
#include "ui/voice/kit/SimulatedRoomKit.h"

#include "common/Failure.h"
#include "ui/voice/kit/AudioDeviceChoice.h"
#include "ui/voice/kit/SimulatedRoomClient.h"

namespace quolm::ui {
namespace {

QList<AudioRoomKit::Device> listed(const QList<QAudioDevice> &devices) {
    QList<AudioRoomKit::Device> list;
    list.reserve(devices.size());
    for (const QAudioDevice &device : devices)
        list.append({QString::fromUtf8(device.id()), device.description()});
    return list;
}

} // namespace

SimulatedRoomKit::SimulatedRoomKit(HttpClient &http, QUrl voiceOrigin)
    : m_http(http)
    , m_voiceOrigin(std::move(voiceOrigin))
    , m_devices(std::make_shared<AudioDeviceChoice>()) {}

SimulatedRoomKit::~SimulatedRoomKit() = default;

std::unique_ptr<AudioRoomClient> SimulatedRoomKit::create() {
    return std::make_unique<SimulatedRoomClient>(m_http, m_voiceOrigin, m_devices);
}

QCoro::Task<QList<AudioRoomKit::Device>> SimulatedRoomKit::microphoneList(bool) {
    co_return listed(AudioDeviceChoice::inputs());
}

QCoro::Task<QList<AudioRoomKit::Device>> SimulatedRoomKit::speakerList(bool) {
    co_return listed(AudioDeviceChoice::outputs());
}

QCoro::Task<> SimulatedRoomKit::setCurrentSpeaker(QString deviceId) {
    // The check comes before the store, so an unknown id throws and the earlier choice stays in
    // place. An empty id skips the lookup because it names no device.
    if (!deviceId.isEmpty() && AudioDeviceChoice::output(deviceId).isNull())
        throw Failure(QStringLiteral("DEVICE_NOT_FOUND"));
    m_devices->setSpeakerId(deviceId);
    co_return;
}

const QString &SimulatedRoomKit::currentSpeaker() const {
    return m_devices->speakerId();
}

} // namespace quolm::ui
