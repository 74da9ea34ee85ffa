/*
 * Mixes who is speaking and how loud each may be into the gain of a single tone. Changes to either
 * go through update, which closes the stream at gain 0, opens it when needed and otherwise only
 * adjusts the amplitude. A change of speaker closes a running stream first, so that update reopens
 * it on the new device.
 */
#include "ui/voice/kit/RemoteSpeechTone.h"

#include "ui/voice/kit/AudioDeviceChoice.h"
#include "ui/voice/kit/SineToneDevice.h"

#include <QAudioSink>

#include <algorithm>

namespace quolm::ui {

RemoteSpeechTone::RemoteSpeechTone(std::shared_ptr<AudioDeviceChoice> devices, QObject *parent)
    : QObject(parent)
    , m_devices(std::move(devices)) {
    connect(m_devices.get(), &AudioDeviceChoice::speakerChanged, this, [this] {
        // Playback follows the speaker at once, mid-word too.
        if (m_sink) {
            close();
            update();
        }
    });
}

RemoteSpeechTone::~RemoteSpeechTone() {
    close();
}

void RemoteSpeechTone::setSpeaking(const QString &userId, bool speaking, int roomVolume) {
    if (speaking)
        m_speakers.insert(userId, std::clamp(roomVolume, 0, 100));
    else
        m_speakers.remove(userId);
    update();
}

void RemoteSpeechTone::setPlaybackVolume(const QString &userId, int volume) {
    // Kept apart from the speakers, so a volume set while someone is quiet holds when they speak,
    // and silenceAll leaves it in place.
    m_playback.insert(userId, std::clamp(volume, 0, 100));
    update();
}

void RemoteSpeechTone::silenceAll() {
    m_speakers.clear();
    close();
}

// Room volume 50 with playback volume 80 gives 0.4, and so an amplitude of 0.04. Someone without a
// playback volume counts as 100; with no speakers the gain is 0.
double RemoteSpeechTone::gain() const {
    double loudest = 0;
    for (auto it = m_speakers.cbegin(); it != m_speakers.cend(); ++it)
        loudest = std::max(loudest, it.value() / 100.0 * m_playback.value(it.key(), 100) / 100.0);
    return loudest;
}

void RemoteSpeechTone::update() {
    const double level = gain();
    if (level <= 0) {
        close();
        return;
    }
    if (!m_sink)
        open();
    // There is no tone if open found no device or failed; the next update tries again.
    if (m_tone)
        m_tone->setAmplitude(level * fullAmplitude);
}

void RemoteSpeechTone::open() {
    const QAudioDevice device = m_devices->speaker();
    if (device.isNull())
        return;
    m_tone = std::make_unique<SineToneDevice>(frequency);
    m_tone->open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(device, SineToneDevice::format());
    m_sink->start(m_tone.get());
    if (m_sink->error() != QAudio::NoError)
        close();
}

void RemoteSpeechTone::close() {
    // The sink reads from the tone, so it is stopped and freed before the tone is.
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    m_tone.reset();
}

} // namespace quolm::ui
