#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QAudioSink;

namespace quolm::ui {

class AudioDeviceChoice;
class SineToneDevice;

// What the simulated room lets one hear of its participants: while any of
// them speaks, a soft tone on the chosen speaker, as loud as the loudest
// speaker's room volume times the playback volume set for them. In
// silence no stream is open at all. Without a sound server or the device
// nothing plays, and nothing fails.
class RemoteSpeechTone : public QObject {
    Q_OBJECT
public:
    static constexpr double frequency = 440;
    // Of full scale at both volumes 100: a reminder, not a noise.
    static constexpr double fullAmplitude = 0.1;

    explicit RemoteSpeechTone(std::shared_ptr<AudioDeviceChoice> devices, QObject *parent = nullptr);
    ~RemoteSpeechTone() override;

    // roomVolume: the participant's own volume in the room, 0–100.
    void setSpeaking(const QString &userId, bool speaking, int roomVolume);
    void setPlaybackVolume(const QString &userId, int volume);
    void silenceAll();

    // 0–1: how loud the tone is now (0: silent).
    double gain() const;
    bool playing() const { return m_sink != nullptr; }

private:
    void update();
    void open();
    void close();

    const std::shared_ptr<AudioDeviceChoice> m_devices;
    QHash<QString, int> m_speakers;
    QHash<QString, int> m_playback;
    // The sink pulls from the tone: it goes first.
    std::unique_ptr<SineToneDevice> m_tone;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace quolm::ui
