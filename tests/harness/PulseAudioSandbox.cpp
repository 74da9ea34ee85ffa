#include "PulseAudioSandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace quolm::test {

PulseAudioSandbox::PulseAudioSandbox() {
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
}

PulseAudioSandbox::~PulseAudioSandbox() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
}

QProcessEnvironment PulseAudioSandbox::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = m_dir.path();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/run/pulse"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    // The cookie and the client configuration are looked for under HOME.
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return env;
}

QString PulseAudioSandbox::serverAddress() const {
    return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/run/pulse/native");
}

bool PulseAudioSandbox::start(QString *error) {
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        *error = QStringLiteral("pulseaudio or pactl is not installed (scripts/install-deps)");
        return false;
    }
    for (const char *folder : {"run/pulse", "state", "home"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(m_dir.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_daemon.setProcessEnvironment(environment());
    // -n: no default.pa, so only these modules; no exit on idle, since a test
    // may leave it alone for a while.
    m_daemon.start(
        daemon,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1").arg(QLatin1String(sinkName)), QStringLiteral("-L"),
         QStringLiteral("module-null-sink sink_name=%1").arg(QLatin1String(otherSinkName)),
         QStringLiteral("-L"),
         QStringLiteral("module-null-source source_name=%1").arg(QLatin1String(nullSourceName)),
         QStringLiteral("-L"),
         QStringLiteral("module-sine-source source_name=%1 frequency=440")
             .arg(QLatin1String(sineSourceName))});
    if (!m_daemon.waitForStarted(5000)) {
        *error = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_daemon.state() == QProcess::NotRunning) {
            *error = QStringLiteral("pulseaudio exited: ") + QString::fromLocal8Bit(m_daemon.readAll());
            return false;
        }
        if (!pactl({QStringLiteral("info")}).isNull()) {
            // The system's default speaker is the first sink, whichever
            // module the daemon happened to finish first.
            if (pactl({QStringLiteral("set-default-sink"), QLatin1String(sinkName)}).isNull()) {
                *error = QStringLiteral("pactl set-default-sink failed");
                return false;
            }
            return true;
        }
        QThread::msleep(50);
    }
    *error =
        QStringLiteral("pulseaudio did not answer pactl info: ") + QString::fromLocal8Bit(m_daemon.readAll());
    return false;
}

void PulseAudioSandbox::use() const {
    const QProcessEnvironment env = environment();
    for (const char *name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SERVER"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
}

QString PulseAudioSandbox::pactl(const QStringList &arguments) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // A command that printed nothing still succeeded.
    return output.isNull() ? QStringLiteral("") : output;
}

int PulseAudioSandbox::playingStreamsOn(const QString &sink) const {
    // "pactl list short" shows neither corking nor the sink's name, so read
    // the long form: each sink input is a block of "Key: value" lines.
    const QString sinks = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    QString sinkIndex;
    for (const QString &line : sinks.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 1 && fields.at(1) == sink)
            sinkIndex = fields.at(0);
    }
    if (sinkIndex.isEmpty())
        return 0;
    const QString inputs = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    int playing = 0;
    for (const QString &block : inputs.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
        bool onSink = false;
        bool corked = false;
        for (QString line : block.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line == QStringLiteral("Sink: ") + sinkIndex)
                onSink = true;
            else if (line == QLatin1String("Corked: yes"))
                corked = true;
        }
        if (onSink && !corked)
            ++playing;
    }
    return playing;
}

} // namespace quolm::test
