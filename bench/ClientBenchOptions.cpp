/*
 * Turns the argument list into a filled options struct, or ends the process with the usage on
 * stderr. The loop takes one flag, or one option with its value, per pass, and the required paths
 * are checked once all arguments are read, so their order does not matter.
 */
#include "ClientBenchOptions.h"

#include <cstdio>
#include <cstdlib>

namespace quolm::bench {
namespace {

[[noreturn]] void usageError(const char *program, const char *usage, const QString &message) {
    std::fprintf(stderr, "%s: %s\n\n%s", program, qPrintable(message), usage);
    std::exit(2);
}

} // namespace

ClientBenchOptions ClientBenchOptions::parse(const QStringList &arguments, const char *program,
                                             const char *usage, bool acceptsRuns) {
    ClientBenchOptions options;
    const auto fail = [&](const QString &message) { usageError(program, usage, message); };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
            continue;
        }
        // Past this point an argument needs a value, so one in last place is an error whether or
        // not its name is known.
        if (i + 1 >= arguments.size())
            fail(QStringLiteral("unknown option or missing value: ") + arg);
        const QString value = arguments.at(++i);
        bool ok = false;
        // Converted for paths too; a failed conversion matters only to the options that call
        // positive().
        const int number = value.toInt(&ok);
        // Refuses 0, negatives, text and numbers too large for int, naming the option at fault.
        const auto positive = [&] {
            if (!ok || number < 1)
                fail(arg + QStringLiteral(" needs a positive integer, got '") + value + QLatin1Char('\''));
            return number;
        };
        // When runs are not accepted, the option falls through to the last branch and is reported
        // as unknown.
        if (arg == QLatin1String("--runs") && acceptsRuns)
            options.runs = positive();
        else if (arg == QLatin1String("--settle"))
            options.settleSeconds = positive();
        else if (arg == QLatin1String("--idle"))
            options.idleSeconds = positive();
        else if (arg == QLatin1String("--timeout"))
            options.timeoutSeconds = positive();
        else if (arg == QLatin1String("--client"))
            options.client = value;
        else if (arg == QLatin1String("--floor"))
            options.floor = value;
        else if (arg == QLatin1String("--devserver"))
            options.devserver = value;
        else
            fail(QStringLiteral("unknown option: ") + arg);
    }
    // An empty value counts as not given.
    if (options.client.isEmpty() || options.floor.isEmpty() || options.devserver.isEmpty())
        fail(QStringLiteral("--client, --floor and --devserver are required"));
    return options;
}

} // namespace quolm::bench
