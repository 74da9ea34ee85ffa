#pragma once

#include "ClientBenchOptions.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace quolm::bench {

// The main() of a whole-client benchmark: its options, its run, and any
// failure as one "error:" line and status 1.
template <typename Bench>
int runClientBench(int argc, char *argv[], const char *program, const char *usage, bool acceptsRuns) {
    QCoreApplication app(argc, argv);
    const auto options =
        ClientBenchOptions::parse(QCoreApplication::arguments(), program, usage, acceptsRuns);
    try {
        Bench bench(options);
        bench.run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: error: %s\n", program, error.what());
        return 1;
    }
    return 0;
}

} // namespace quolm::bench
