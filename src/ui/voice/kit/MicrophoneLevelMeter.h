#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QAudioSource;
class QIODevice;

namespace quolm::ui {

// Captures one microphone only to measure how loud it is: the peak of its
// 16-bit samples as 0–100, at most once per report interval. Muting
// closes the capture until unmuted and reports 0 once. Without a sound server or the
// device there is nothing to capture, and the level simply stays 0.
class MicrophoneLevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr int reportIntervalMs = 100;

    explicit MicrophoneLevelMeter(QObject *parent = nullptr);
    ~MicrophoneLevelMeter() override;

    // Captures from that device (empty: the default one) unless muted; a
    // running capture moves over to it.
    void start(const QString &deviceId);
    void setMuted(bool muted);
    void stop();

    // A capture stream is open.
    bool capturing() const { return m_source != nullptr; }
    bool muted() const { return m_muted; }

    // The peak of little-endian signed 16-bit samples, 0–100.
    static int levelOf(QByteArrayView samples);

Q_SIGNALS:
    void level(int level);

private:
    void open();
    void close();
    void onReadyRead();
    void reportSilence();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QString m_deviceId;
    // Between start and stop, whether muted or not.
    bool m_wanted = false;
    bool m_muted = false;
    int m_peak = 0;
    int m_lastReported = 0;
    QElapsedTimer m_sinceReport;
};

} // namespace quolm::ui
