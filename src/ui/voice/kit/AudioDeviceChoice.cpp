/*
 * Looks up sound devices by id through Qt Multimedia and remembers the id of the playback device.
 * Each lookup queries the system afresh, so an id whose device is gone yields a null device, not
 * the default one.
 */
#include "ui/voice/kit/AudioDeviceChoice.h"

#include <QMediaDevices>

namespace quolm::ui {
namespace {

QAudioDevice pick(const QList<QAudioDevice> &devices, const QAudioDevice &fallback, const QString &deviceId) {
    if (deviceId.isEmpty())
        return fallback;
    const QByteArray id = deviceId.toUtf8();
    for (const QAudioDevice &device : devices) {
        if (device.id() == id)
            return device;
    }
    return {};
}

} // namespace

QList<QAudioDevice> AudioDeviceChoice::inputs() {
    return QMediaDevices::audioInputs();
}

QList<QAudioDevice> AudioDeviceChoice::outputs() {
    return QMediaDevices::audioOutputs();
}

QAudioDevice AudioDeviceChoice::input(const QString &deviceId) {
    // The default device is queried only for an empty id; the argument is evaluated before pick
    // runs.
    return pick(inputs(), deviceId.isEmpty() ? QMediaDevices::defaultAudioInput() : QAudioDevice(), deviceId);
}

QAudioDevice AudioDeviceChoice::output(const QString &deviceId) {
    return pick(outputs(), deviceId.isEmpty() ? QMediaDevices::defaultAudioOutput() : QAudioDevice(),
                deviceId);
}

void AudioDeviceChoice::setSpeakerId(const QString &deviceId) {
    if (deviceId == m_speakerId)
        return;
    // Stored before the signal, because a listener may call speaker() from its handler.
    m_speakerId = deviceId;
    Q_EMIT speakerChanged();
}

} // namespace quolm::ui
