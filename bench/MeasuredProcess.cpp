/*
 * Runs a program under QProcess, finds its ready line in the collected stdout and turns the stamp
 * in it into a startup time. Once started, the process is watched by startAndAwait() and then
 * stayUp(), and both hand an early end to fail(), which collects stderr, stops the process and
 * throws. The stamps compare because both sides read CLOCK_MONOTONIC, which is shared by the
 * processes of one machine.
 */
#include "MeasuredProcess.h"

#include "BenchError.h"
#include "harness/DevServerProcess.h"

#include <QDeadlineTimer>

#include <ctime>

namespace quolm::bench {
namespace {

QString lastLines(const QByteArray &text, int count = 20) {
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("  (nothing on stderr)");
    // Keeps the end of the text, where the cause of a failure usually stands.
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return QStringLiteral("  ") + lines.join(QStringLiteral("\n  "));
}

// The line that begins with prefix, without its end; -1 in *at when none
// is complete yet.
QByteArray lineAfter(const QByteArray &out, const QByteArray &prefix, qsizetype *at) {
    qsizetype start = 0;
    while ((start = out.indexOf(prefix, start)) >= 0) {
        // Only at the start of a line.
        if (start == 0 || out.at(start - 1) == '\n') {
            const qsizetype end = out.indexOf('\n', start);
            // The line is still being written: a stamp cut off here could parse as a smaller,
            // wrong number, so the caller has to read more first.
            if (end < 0)
                break;
            *at = start;
            return out.mid(start + prefix.size(), end - start - prefix.size());
        }
        // The prefix stood in the middle of a line; the search goes on behind it.
        start += prefix.size();
    }
    *at = -1;
    return {};
}

} // namespace

MeasuredProcess::MeasuredProcess(QString who, int timeoutSeconds)
    : m_who(std::move(who))
    , m_timeoutSeconds(timeoutSeconds) {}

MeasuredProcess::~MeasuredProcess() {
    // Also reached after fail() or an explicit stop(), so stopping has to work on a process that
    // has already ended.
    stop();
}

long long MeasuredProcess::monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void MeasuredProcess::fail(const QString &what) {
    // Taken before the stop, so the quoted text is what the program wrote up to the failure.
    const QByteArray errors = m_process.readAllStandardError();
    stop();
    throw BenchError(m_who + what + QStringLiteral("; its stderr:\n") + lastLines(errors));
}

double MeasuredProcess::startAndAwait(const QString &path, const QStringList &arguments,
                                      const QProcessEnvironment &env, const QByteArray &prefix,
                                      const QByteArray &failurePrefix) {
    m_process.setProcessEnvironment(env);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Taken before start(), so the time includes creating the process and loading the program.
    const long long startNs = monotonicNs();
    m_process.start(path, arguments);
    if (!m_process.waitForStarted())
        throw BenchError(QStringLiteral("cannot start ") + m_who + QStringLiteral(": ") +
                         m_process.errorString());

    const QString awaited = QString::fromLatin1(prefix.trimmed());
    QByteArray out;
    const QDeadlineTimer deadline{std::chrono::seconds(m_timeoutSeconds)};
    for (;;) {
        qsizetype at = -1;
        const QByteArray stamp = lineAfter(out, prefix, &at);
        if (at >= 0) {
            bool ok = false;
            const long long readyNs = stamp.trimmed().toLongLong(&ok);
            if (!ok || readyNs < startNs)
                throw BenchError(m_who + QStringLiteral(" printed a malformed \"%1\" line").arg(awaited));
            // Nanoseconds to milliseconds: a stamp 250,000,000 ns after the start gives 250. When
            // this process gets round to reading the line makes no difference.
            return double(readyNs - startNs) / 1e6;
        }
        if (!failurePrefix.isEmpty()) {
            const QByteArray reason = lineAfter(out, failurePrefix, &at);
            if (at >= 0)
                fail(QStringLiteral(" printed \"%1%2\"")
                         .arg(QString::fromLatin1(failurePrefix), QString::fromUtf8(reason)));
        }
        // Checked after the output has been searched, so a ready line already read counts even if
        // the program has ended since.
        if (m_process.state() != QProcess::Running)
            fail(QStringLiteral(" ended before printing \"%1\"").arg(awaited));
        if (deadline.hasExpired())
            fail(QStringLiteral(" did not print \"%1\" within %2 s").arg(awaited).arg(m_timeoutSeconds));
        // Waits at most 100 ms at a time so that the state and the deadline are looked at again,
        // and at least 1 ms when no time remains.
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
        out += m_process.readAllStandardOutput();
    }
}

// A wait that times out is the good case here. The state is checked as well because
// waitForFinished() also returns false for a process that is no longer running.
void MeasuredProcess::stayUp(int ms, const char *during) {
    // Waiting for the end reads whatever the process prints meanwhile.
    if (m_process.waitForFinished(ms) || m_process.state() != QProcess::Running)
        fail(QStringLiteral(" ended ") + QLatin1String(during));
}

void MeasuredProcess::stop() {
    quolm::test::DevServerProcess::stopProcess(m_process);
}

} // namespace quolm::bench
