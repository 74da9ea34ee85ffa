#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quolm::bench {

// One run of a measured program. It is started from this process and tells
// when it is ready by printing "<prefix><CLOCK_MONOTONIC ns>" on stdout; the
// time to that line is measured from a stamp taken just before the start.
// Every failure is a BenchError that names the run and quotes the end of the
// program's stderr. Stopped when it goes.
class MeasuredProcess {
public:
    MeasuredProcess(QString who, int timeoutSeconds);
    ~MeasuredProcess();
    MeasuredProcess(const MeasuredProcess &) = delete;
    MeasuredProcess &operator=(const MeasuredProcess &) = delete;

    // Starts the program and waits for its ready line; the milliseconds from
    // the start to the stamp. A line that begins with failurePrefix instead
    // ends the wait at once with that line in the error.
    double startAndAwait(const QString &path, const QStringList &arguments, const QProcessEnvironment &env,
                         const QByteArray &prefix, const QByteArray &failurePrefix = {});
    // Lets it run for ms milliseconds (reading what it prints meanwhile);
    // ending meanwhile is an error, said to have happened `during`.
    void stayUp(int ms, const char *during);
    void stop();

    qint64 pid() const { return m_process.processId(); }
    const QString &who() const { return m_who; }

    static long long monotonicNs();

private:
    [[noreturn]] void fail(const QString &what);

    QString m_who;
    int m_timeoutSeconds;
    QProcess m_process;
};

} // namespace quolm::bench
