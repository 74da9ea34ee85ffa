#pragma once

#include <QString>
#include <QStringList>

namespace quolm::bench {

// The command line the benchmarks of the whole client share: the binaries,
// the runs and the periods. A bad line prints the usage and exits 2.
struct ClientBenchOptions {
    int runs = 7;
    int settleSeconds = 5;
    int idleSeconds = 60;
    int timeoutSeconds = 60;
    QString client;
    QString floor;
    QString devserver;
    bool verbose = false;

    // program names the benchmark in messages; usage is its usage text;
    // acceptsRuns says whether "--runs" means anything to it.
    static ClientBenchOptions parse(const QStringList &arguments, const char *program, const char *usage,
                                    bool acceptsRuns);
};

} // namespace quolm::bench
