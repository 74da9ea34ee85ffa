/*
 * Generates the samples of a sine wave on demand, carrying the phase from one read to the next so
 * the wave continues without a jump.
 */
#include "ui/voice/kit/SineToneDevice.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace quolm::ui {

SineToneDevice::SineToneDevice(double frequency, QObject *parent)
    : QIODevice(parent)
    , m_step(2 * std::numbers::pi * frequency / sampleRate) {}

QAudioFormat SineToneDevice::format() {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

qint64 SineToneDevice::bytesAvailable() const {
    // Never runs dry: a sink asks for as much as it has room for.
    return sampleRate * 2 + QIODevice::bytesAvailable();
}

qint64 SineToneDevice::readData(char *data, qint64 maxSize) {
    // Read once per call, so a new amplitude takes effect at the next read, not in the middle of a
    // block.
    const double amplitude = std::clamp(m_amplitude.load(), 0.0, 1.0) * 32767.0;
    // Whole samples only: a request for 5 bytes writes 2 samples and returns 4.
    const qint64 count = maxSize / 2;
    for (qint64 i = 0; i < count; ++i) {
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(amplitude * std::sin(m_phase))),
                                data + 2 * i);
        m_phase = std::fmod(m_phase + m_step, 2 * std::numbers::pi);
    }
    return count * 2;
}

} // namespace quolm::ui
