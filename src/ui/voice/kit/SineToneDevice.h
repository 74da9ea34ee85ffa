#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <atomic>

namespace quolm::ui {

// An endless sine of 16-bit mono samples for a sink to pull; the amplitude
// (0–1 of full scale) may change while it plays.
class SineToneDevice final : public QIODevice {
    Q_OBJECT
public:
    static constexpr int sampleRate = 48000;

    explicit SineToneDevice(double frequency, QObject *parent = nullptr);

    static QAudioFormat format();

    void setAmplitude(double amplitude) { m_amplitude.store(amplitude); }
    double amplitude() const { return m_amplitude.load(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const double m_step;
    double m_phase = 0;
    std::atomic<double> m_amplitude{0};
};

} // namespace quolm::ui
