/*
 * Opens a capture stream on one microphone, reduces each block of samples to its peak and emits
 * the loudest peak at a limited rate. The wanted and muted flags are kept apart from the stream
 * itself: a stream is opened only when capture is wanted and not muted, and unmuting reopens the
 * device last passed to start.
 */
#include "ui/voice/kit/MicrophoneLevelMeter.h"

#include "ui/voice/kit/AudioDeviceChoice.h"

#include <QAudioSource>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace quolm::ui {
namespace {

QAudioFormat captureFormat() {
    // A level needs neither stereo nor a high rate; the sound server
    // converts whatever the device delivers.
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

MicrophoneLevelMeter::MicrophoneLevelMeter(QObject *parent)
    : QObject(parent) {}

MicrophoneLevelMeter::~MicrophoneLevelMeter() {
    // Quietly: nobody listens to a meter being torn down.
    close();
}

// A trailing odd byte is ignored, and an empty block gives 0. A sample of 1 gives 0.003, rounded
// up to 1; -32768 gives just over 100, rounded up to 101 and cut to 100.
int MicrophoneLevelMeter::levelOf(QByteArrayView samples) {
    int peak = 0;
    const qsizetype count = samples.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const int sample = qFromLittleEndian<qint16>(samples.data() + 2 * i);
        peak = std::max(peak, std::abs(sample));
    }
    // Any signal at all shows: a faint one is still not silence.
    return std::min(100, static_cast<int>(std::ceil(peak * 100.0 / 32767.0)));
}

void MicrophoneLevelMeter::start(const QString &deviceId) {
    m_deviceId = deviceId;
    m_wanted = true;
    close();
    if (!m_muted)
        open();
}

void MicrophoneLevelMeter::setMuted(bool muted) {
    if (muted == m_muted)
        return;
    m_muted = muted;
    // Before start only the flag is recorded; start then reads it and opens nothing while muted.
    if (!m_wanted)
        return;
    if (muted) {
        // No capture at all while muted: the desktop's microphone indicator
        // goes off too.
        close();
        m_lastReported = 0;
        Q_EMIT level(0);
    } else {
        open();
    }
}

void MicrophoneLevelMeter::stop() {
    m_wanted = false;
    // With no stream open, the mute or the failed open that led here has already brought the level
    // to 0.
    if (!m_source)
        return;
    close();
    reportSilence();
}

void MicrophoneLevelMeter::open() {
    const QAudioDevice device = AudioDeviceChoice::input(m_deviceId);
    if (device.isNull()) {
        reportSilence();
        return;
    }
    m_source = std::make_unique<QAudioSource>(device, captureFormat());
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        close();
        reportSilence();
        return;
    }
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneLevelMeter::onReadyRead);
    m_peak = 0;
    // An invalid timer lets the first block be reported at once instead of after a full interval.
    m_sinceReport.invalidate();
}

void MicrophoneLevelMeter::close() {
    if (!m_source)
        return;
    m_source->stop();
    m_source.reset();
    // The device returned by start belongs to the source, so the pointer must not outlive it.
    m_input = nullptr;
}

void MicrophoneLevelMeter::onReadyRead() {
    if (!m_input)
        return;
    const QByteArray samples = m_input->readAll();
    // Peaks between two reports accumulate here, so a short loud sound still shows in the next
    // one.
    m_peak = std::max(m_peak, levelOf(samples));
    if (m_sinceReport.isValid() && m_sinceReport.elapsed() < reportIntervalMs)
        return;
    m_sinceReport.start();
    m_lastReported = m_peak;
    m_peak = 0;
    Q_EMIT level(m_lastReported);
}

void MicrophoneLevelMeter::reportSilence() {
    if (m_lastReported == 0)
        return;
    m_lastReported = 0;
    Q_EMIT level(0);
}

} // namespace quolm::ui
