#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quolm::test {

// A private PulseAudio daemon for one test or benchmark process: its own
// runtime and state folders in a temporary directory, two null sinks ("quolm_sink", the
// default, and "quolm_other_sink"), a null source ("quolm_null") and a
// 440 Hz sine source ("quolm_sine"), and no other module, so nothing of the machine's own sound leaks in. It
// runs as root too (the daemon warns and goes on). Use() points this process's PulseAudio clients at it; Qt
// Multimedia reads that once, at its first device query, so call it before anything lists or opens a device.
class PulseAudioSandbox final {
public:
    static constexpr const char *sinkName = "quolm_sink";
    static constexpr const char *otherSinkName = "quolm_other_sink";
    static constexpr const char *nullSourceName = "quolm_null";
    static constexpr const char *sineSourceName = "quolm_sine";

    PulseAudioSandbox();
    ~PulseAudioSandbox();

    // Starts the daemon and waits until pactl answers; on failure *error
    // says why (no pulseaudio, a daemon that would not start, its log).
    bool start(QString *error);
    // Sets PULSE_SERVER (and the runtime folders) for this process.
    void use() const;
    // "unix:<socket>".
    QString serverAddress() const;

    // pactl against this daemon; its standard output, or a null string when
    // it failed.
    QString pactl(const QStringList &arguments) const;
    // The streams that play on that sink now and are not corked.
    int playingStreamsOn(const QString &sink) const;

private:
    QProcessEnvironment environment() const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
};

} // namespace quolm::test
