// bench-signedin: the client signed in and at rest, against a bare Qt window.
//
//   bench-signedin --client PATH --floor PATH --devserver PATH [--runs N]
//                  [--settle SECONDS] [--idle SECONDS] [--timeout SECONDS] [--verbose]
//
// The client runs inside its Host against quolm-devserver on the
// development port, with its session kept in a real Secret Service
// (gnome-keyring on this process's session bus, with a temporary home), the
// way a customer who signed in yesterday starts it: nobody types, the stored
// refresh token brings the session back. Run it under dbus-run-session.
//
// Three figures per binary:
//   - time to the signed-in paint: from a CLOCK_MONOTONIC stamp taken just
//     before the process is started to the stamp the client prints with
//     --report-signed-in-paint when its signed-in layout is first painted
//     (the floor: its window's first paint, --stay-after-first-paint); the
//     median of N runs after one discarded warm-up each;
//   - idle RSS: VmRSS from /proc/<pid>/status once the process has settled
//     after that paint with its window shown;
//   - idle CPU: utime + stime from /proc/<pid>/stat over the idle period with
//     the window in the background. Background running is switched on in the
//     client's preferences and its window is closed the way a window
//     manager's close button does, so the client sends it to the tray
//     itself; the floor's window is closed the same way and only hides.
//     What is left is the cost of timers and sockets that wake the process.
// The idle figures come from one more run of each binary.
//
// The keyring, the services and the background preference come from
// RestoredSession, the memory and CPU readings from IdleMeasure; the voice
// benchmark shares both.

#include "BenchError.h"
#include "BenchTable.h"
#include "ClientBenchMain.h"
#include "IdleMeasure.h"
#include "MeasuredProcess.h"
#include "ProcessUsage.h"
#include "RestoredSession.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using quolm::bench::BenchError;
using quolm::bench::BenchTable;
using quolm::bench::IdleMeasure;
using quolm::bench::MeasuredProcess;

const char usage[] =
    "usage: bench-signedin --client PATH --floor PATH --devserver PATH [--runs N]\n"
    "                      [--settle SECONDS] [--idle SECONDS] [--timeout SECONDS] [--verbose]\n";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Subject {
    QString label;
    QString path;
    QStringList arguments;
    QByteArray paintPrefix;
    std::vector<double> paintMs;
    IdleMeasure::Figures idle;
};

class SignedInBench {
public:
    explicit SignedInBench(quolm::bench::ClientBenchOptions options)
        : m_options(std::move(options)) {}

    void run();

private:
    void timedRun(Subject &subject, const QString &runName, bool record);
    void idleRun(Subject &subject);
    void printTable() const;

    quolm::bench::ClientBenchOptions m_options;
    quolm::bench::RestoredSession m_session;
    Subject m_client;
    Subject m_floor;
};

void SignedInBench::timedRun(Subject &subject, const QString &runName, bool record) {
    const bool isClient = &subject == &m_client;
    const QString tokenBefore = isClient ? m_session.storedToken() : QString();
    MeasuredProcess process(subject.label + QLatin1Char(' ') + runName, m_options.timeoutSeconds);
    const double ms =
        process.startAndAwait(subject.path, subject.arguments, m_session.environment(), subject.paintPrefix);
    process.stop();
    if (isClient)
        m_session.checkRotated(tokenBefore, runName);
    if (record)
        subject.paintMs.push_back(ms);
    if (m_options.verbose)
        std::fprintf(stderr, "%-15s %-9s %9.1f ms%s\n", qPrintable(subject.label), qPrintable(runName), ms,
                     record ? "" : " (discarded)");
}

void SignedInBench::idleRun(Subject &subject) {
    const QString runName = QStringLiteral("idle run");
    const bool isClient = &subject == &m_client;
    const QString tokenBefore = isClient ? m_session.storedToken() : QString();
    MeasuredProcess process(subject.label + QLatin1Char(' ') + runName, m_options.timeoutSeconds);
    process.startAndAwait(subject.path, subject.arguments, m_session.environment(), subject.paintPrefix);
    const IdleMeasure measure(m_session.display(), m_options.settleSeconds, m_options.idleSeconds);
    measure.settleShown(process, subject.idle);
    measure.idleInBackground(process, subject.idle);
    process.stop();
    if (isClient)
        m_session.checkRotated(tokenBefore, runName);
    if (m_options.verbose)
        std::fprintf(stderr, "%-15s %-9s %9.1f MiB %9.0f ms CPU in %d s (%s)\n", qPrintable(subject.label),
                     qPrintable(runName), subject.idle.rssMiB, subject.idle.cpuMs, m_options.idleSeconds,
                     qPrintable(subject.idle.background));
}

void SignedInBench::run() {
    m_client = {QStringLiteral("quolm-raruri"),
                m_options.client,
                {QStringLiteral("--report-signed-in-paint")},
                "signed-in-paint-ns ",
                {},
                {}};
    m_floor = {QStringLiteral("bare Qt window"),
               m_options.floor,
               {QStringLiteral("--stay-after-first-paint")},
               "first-paint-ns ",
               {},
               {}};
    for (const QString &path : {m_client.path, m_floor.path, m_options.devserver}) {
        if (!QFileInfo(path).isExecutable())
            throw BenchError(QStringLiteral("not an executable file: ") + path);
    }
    m_session.start(m_options.devserver);

    // One discarded warm-up each fills the page cache and the first-run
    // state of the temporary home; the measured runs alternate so drift in
    // machine load lands on both sides of the ratio.
    timedRun(m_client, QStringLiteral("warm-up"), false);
    timedRun(m_floor, QStringLiteral("warm-up"), false);
    for (int run = 1; run <= m_options.runs; ++run) {
        const QString runName = QStringLiteral("run %1/%2").arg(run).arg(m_options.runs);
        timedRun(m_client, runName, true);
        timedRun(m_floor, runName, true);
    }
    idleRun(m_client);
    idleRun(m_floor);
    printTable();
}

void printRow(const QString &label, const QStringList &cells) {
    BenchTable::printRow(label, cells, {16, 18, 16, 16, 18, 16});
}

QStringList figures(const Subject &subject) {
    return QStringList{BenchTable::number("%.1f", median(subject.paintMs))} +
           BenchTable::idleCells(subject.idle);
}

void SignedInBench::printTable() const {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("signed-in benchmark (%d runs, median paint; one idle run each; platform %s)\n",
                m_options.runs, platform && *platform ? platform : "default");
    const QString idle = QString::number(m_options.idleSeconds);
    printRow({}, {QStringLiteral("first paint (ms)"), QStringLiteral("idle RSS (MiB)"),
                  QStringLiteral("CPU %1 s (ms)").arg(idle), QStringLiteral("on-CPU %1 s (ms)").arg(idle),
                  QStringLiteral("wake-ups %1 s").arg(idle)});
    printRow(m_client.label, figures(m_client));
    printRow(m_floor.label, figures(m_floor));
    printRow(QStringLiteral("ratio"),
             QStringList{BenchTable::ratio(median(m_client.paintMs), median(m_floor.paintMs))} +
                 BenchTable::idleRatios(m_client.idle, m_floor.idle));
    std::printf("  first paint: quolm-raruri's signed-in layout, session restored from the keyring\n");
    std::printf("  idle RSS: VmRSS %d s after that paint, window shown\n", m_options.settleSeconds);
    BenchTable::printIdleNotes();
    BenchTable::printBackground(QStringLiteral("quolm-raruri"), m_client.idle, m_floor.idle,
                                m_session.tray());
}

} // namespace

int main(int argc, char *argv[]) {
    return quolm::bench::runClientBench<SignedInBench>(argc, argv, "bench-signedin", usage, true);
}
