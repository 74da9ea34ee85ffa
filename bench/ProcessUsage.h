#pragma once

#include <QHash>
#include <QString>

namespace quolm::bench {

// What a running process uses, read from /proc. Each reader throws
// std::runtime_error when the process cannot be read.
class ProcessUsage {
public:
    // What the scheduler counted for one thread: time on a CPU (exact,
    // unlike the tick-sampled utime and stime) and how often it was
    // switched in, which is how often it woke up.
    struct Threads {
        double runMs = 0;
        long long switches = 0;
    };

    explicit ProcessUsage(qint64 pid)
        : m_pid(pid) {}

    // VmRSS, in MiB.
    double residentMiB() const;
    // RssAnon, in MiB: the resident pages that are the process's own data
    // (heap, stacks), without the shared libraries and mapped files.
    double anonymousMiB() const;
    // utime + stime of all its threads, in milliseconds (whole clock ticks).
    double cpuMs() const;
    // The counters of every thread, by thread id.
    QHash<QString, Threads> threads() const;

    // What the threads used between two samples; threads that ended in
    // between are left out.
    static Threads threadUse(const QHash<QString, Threads> &before, const QHash<QString, Threads> &after);

private:
    // A "<field>: <n> kB" line of /proc/<pid>/status, in MiB.
    double statusMiB(const char *field) const;

    qint64 m_pid;
};

} // namespace quolm::bench
