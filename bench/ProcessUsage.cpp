/*
 * Reads memory, CPU time and scheduler counters of a process from its text files under /proc.
 * Nothing is cached: each call opens the files again and returns totals as they stand. CPU and
 * thread figures count up from the start of the process or thread, so a period is measured by
 * sampling before and after it; threadUse() does the subtraction for threads.
 */
#include "ProcessUsage.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <stdexcept>

#include <unistd.h>

namespace quolm::bench {
namespace {

QByteArray readProcFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

} // namespace

double ProcessUsage::residentMiB() const {
    return statusMiB("VmRSS");
}

double ProcessUsage::anonymousMiB() const {
    return statusMiB("RssAnon");
}

double ProcessUsage::statusMiB(const char *field) const {
    const QString path = QStringLiteral("/proc/%1/status").arg(m_pid);
    // Multiline mode lets ^ match at each line of the file, not just at its beginning. A line with
    // 204800 kB gives 200 MiB.
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(readProcFile(path)));
    // A field that is not there is an error, so it cannot pass for a use of 0.
    if (!match.hasMatch())
        throw std::runtime_error(std::string("no ") + field + " in " + path.toStdString());
    return match.captured(1).toDouble() / 1024.0;
}

double ProcessUsage::cpuMs() const {
    const QString path = QStringLiteral("/proc/%1/stat").arg(m_pid);
    const QByteArray stat = readProcFile(path);
    // The command name in parentheses may hold spaces; the fields after it
    // start with the state (field 3), so utime and stime (14, 15) are the
    // 12th and 13th after it.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Guards the two reads below, which use indexes 11 and 12.
    if (fields.size() < 13)
        throw std::runtime_error("unreadable " + path.toStdString());
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    // With 100 ticks per second, 150 ticks are 1500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QHash<QString, ProcessUsage::Threads> ProcessUsage::threads() const {
    QHash<QString, Threads> counters;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(m_pid);
    // Matches both the voluntary and the nonvoluntary line; the number is in group 2 because the
    // optional prefix takes group 1.
    static const QRegularExpression switches(QStringLiteral("^(non)?voluntary_ctxt_switches:\\s+(\\d+)"),
                                             QRegularExpression::MultilineOption);
    for (const QString &tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(taskDir + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        QFile status(taskDir + QLatin1Char('/') + tid + QStringLiteral("/status"));
        // A thread may end between the listing and the reads.
        if (!schedstat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        Threads thread;
        // The first number in schedstat is the time on a CPU in nanoseconds: 2500000 gives 2.5 ms.
        thread.runMs = schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
        auto matches = switches.globalMatch(QString::fromLatin1(status.readAll()));
        while (matches.hasNext())
            thread.switches += matches.next().captured(2).toLongLong();
        counters.insert(tid, thread);
    }
    // A live process has at least its main thread, so an empty result means the process is gone or
    // its files cannot be read.
    if (counters.isEmpty())
        throw std::runtime_error("cannot read the threads in " + taskDir.toStdString());
    return counters;
}

ProcessUsage::Threads ProcessUsage::threadUse(const QHash<QString, Threads> &before,
                                              const QHash<QString, Threads> &after) {
    Threads use;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A thread started between the samples has no entry in before and gets zeros, so all its
        // use counts. Walking after is what leaves out the threads that have ended.
        const Threads start = before.value(it.key());
        use.runMs += it->runMs - start.runMs;
        use.switches += it->switches - start.switches;
    }
    return use;
}

} // namespace quolm::bench
