// bench-startup: cold start to first paint, and peak memory, of the client
// against a bare Qt window on the same machine and display.
//
//   bench-startup --runs N --client PATH --floor PATH
//
// Each binary is started with --exit-after-first-paint, which makes it print
// "first-paint-ns <N>" (CLOCK_MONOTONIC, nanoseconds) on its first paint and
// exit 0. Time to first paint is that stamp minus a CLOCK_MONOTONIC stamp
// taken just before posix_spawn, so it covers exec, dynamic linking, static
// initialisation, Qt start-up and our own work up to the first frame. Peak
// memory is ru_maxrss from wait4().
//
// This program deliberately uses no Qt: the child's ru_maxrss can never be
// lower than the parent's own peak (exec records the address space it
// replaces, which posix_spawn shares with us until then), so the harness has
// to stay far below the smallest thing it measures.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int defaultRuns = 7;
constexpr int defaultTimeoutSeconds = 60;
constexpr std::string_view firstPaintPrefix = "first-paint-ns ";
constexpr std::size_t stderrTailLines = 20;

// A failed run: the message is printed and the benchmark exits 1, because a
// table built from partial or broken runs would be worse than none.
class BenchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    int runs = defaultRuns;
    int timeoutSeconds = defaultTimeoutSeconds;
    std::string client;
    std::string floor;
    std::vector<std::string> clientArgs;
    bool verbose = false;
};

struct Sample {
    double firstPaintMs = 0;
    double peakRssMiB = 0;
};

struct Subject {
    std::string label;
    std::string path;
    std::vector<std::string> extraArgs;
    std::vector<Sample> samples;
};

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void printUsage(std::FILE *to) {
    std::fprintf(to,
                 "usage: bench-startup --client PATH --floor PATH [--runs N] [--timeout SECONDS]\n"
                 "                     [--client-arg ARG]... [--verbose]\n"
                 "\n"
                 "  --runs N          measured runs per binary, after one discarded warm-up (default %d)\n"
                 "  --client PATH     the client executable\n"
                 "  --floor PATH      the bare Qt window executable used as the floor\n"
                 "  --timeout SECONDS give up on a run that has not exited after this long (default %d)\n"
                 "  --client-arg ARG  extra argument for the client only (repeatable), e.g. --no-host\n"
                 "  --verbose         print every run on stderr\n"
                 "\n"
                 "Both binaries get --exit-after-first-paint and the current environment\n"
                 "(set QT_QPA_PLATFORM to choose the display).\n",
                 defaultRuns, defaultTimeoutSeconds);
}

[[noreturn]] void usageError(const std::string &message) {
    std::fprintf(stderr, "bench-startup: %s\n\n", message.c_str());
    printUsage(stderr);
    std::exit(2);
}

int parsePositive(std::string_view option, std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1)
        usageError(std::string(option) + " needs a positive integer, got '" + std::string(text) + "'");
    return value;
}

Options parseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            std::exit(0);
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            usageError("unknown option or missing value: " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--runs")
            options.runs = parsePositive(arg, value);
        else if (arg == "--timeout")
            options.timeoutSeconds = parsePositive(arg, value);
        else if (arg == "--client")
            options.client = value;
        else if (arg == "--floor")
            options.floor = value;
        else if (arg == "--client-arg")
            options.clientArgs.emplace_back(value);
        else
            usageError("unknown option: " + std::string(arg));
    }
    if (options.client.empty())
        usageError("--client is required");
    if (options.floor.empty())
        usageError("--floor is required");
    return options;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char *name = strsignal(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) +
               (name ? " (" + std::string(name) + ")" : "");
    }
    return "ended with wait status " + std::to_string(status);
}

// The last lines of the child's stderr, which is where Qt and the client
// explain why they failed.
std::string stderrTail(const std::string &err) {
    if (err.empty())
        return "  (nothing on stderr)\n";
    std::vector<std::string_view> lines;
    std::string_view rest = err;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    }
    const std::size_t first = lines.size() > stderrTailLines ? lines.size() - stderrTailLines : 0;
    std::string out = first > 0 ? "  ...\n" : "";
    for (std::size_t i = first; i < lines.size(); ++i)
        out += "  " + std::string(lines[i]) + "\n";
    return out;
}

// Returns false once the pipe reached end of file.
bool drain(int fd, std::string &into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        return false;
    }
}

long long parseFirstPaint(const std::string &out, const std::string &who) {
    std::optional<long long> stamp;
    int count = 0;
    std::string_view rest = out;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.starts_with(firstPaintPrefix))
            continue;
        ++count;
        line.remove_prefix(firstPaintPrefix.size());
        long long value = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc() || end != line.data() + line.size() || value <= 0)
            throw BenchError(who + " printed a malformed line: '" + std::string(firstPaintPrefix) +
                             std::string(line) + "'");
        stamp = value;
    }
    if (count == 0)
        throw BenchError(who + " exited without printing a '" + std::string(firstPaintPrefix) +
                         "<N>' line on stdout (does it support --exit-after-first-paint?)");
    if (count > 1)
        throw BenchError(who + " printed " + std::to_string(count) +
                         " first-paint lines; expected exactly one");
    return *stamp;
}

Sample runOnce(const Subject &subject, const std::string &runName, int timeoutSeconds) {
    const std::string who = subject.label + " " + runName + " (" + subject.path + ")";

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw BenchError(std::string("pipe2 failed: ") + std::strerror(errno));
    // Only our ends are non-blocking; the child's stdout and stderr must stay
    // blocking or its writes could fail with EAGAIN.
    fcntl(outPipe[0], F_SETFL, fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, fcntl(errPipe[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> args{subject.path, "--exit-after-first-paint"};
    args.insert(args.end(), subject.extraArgs.begin(), subject.extraArgs.end());
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const long long spawnNs = monotonicNs();
    const int spawnError = posix_spawn(&pid, subject.path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawnError != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw BenchError("could not start " + who + ": " + std::strerror(spawnError));
    }

    std::string out;
    std::string err;
    bool outOpen = true;
    bool errOpen = true;
    bool reaped = false;
    int status = 0;
    rusage usage{};
    const long long deadlineNs = spawnNs + static_cast<long long>(timeoutSeconds) * 1'000'000'000LL;

    // Read until both pipes close, but also notice the child exiting on its
    // own: anything it started and left behind may hold the pipes open, and
    // we must not wait on that.
    while (outOpen || errOpen) {
        const long long leftNs = deadlineNs - monotonicNs();
        if (leftNs <= 0) {
            kill(pid, SIGKILL);
            while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            close(outPipe[0]);
            close(errPipe[0]);
            throw BenchError(who + " did not exit within " + std::to_string(timeoutSeconds) +
                             " s and was killed; its stderr:\n" + stderrTail(err));
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (outOpen)
            fds[count++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[count++] = {errPipe[0], POLLIN, 0};
        const int waitMs = static_cast<int>(std::min<long long>(leftNs / 1'000'000 + 1, 100));
        if (poll(fds, count, waitMs) < 0 && errno != EINTR)
            throw BenchError(std::string("poll failed: ") + std::strerror(errno));
        if (outOpen)
            outOpen = drain(outPipe[0], out);
        if (errOpen)
            errOpen = drain(errPipe[0], err);

        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            reaped = true;
            if (outOpen)
                drain(outPipe[0], out);
            if (errOpen)
                drain(errPipe[0], err);
            break;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    if (!reaped) {
        while (wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR)
                throw BenchError("wait4 failed for " + who + ": " + std::strerror(errno));
        }
    }

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw BenchError(who + " " + describeStatus(status) + "; its stderr:\n" + stderrTail(err));

    const long long firstPaintNs = parseFirstPaint(out, who);
    if (firstPaintNs < spawnNs)
        throw BenchError(who +
                         " reported a first paint before it was started; is the stamp CLOCK_MONOTONIC?");

    Sample sample;
    sample.firstPaintMs = static_cast<double>(firstPaintNs - spawnNs) / 1e6;
    sample.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double medianOf(const Subject &subject, double Sample::*field) {
    std::vector<double> values;
    for (const auto &sample : subject.samples)
        values.push_back(sample.*field);
    return median(std::move(values));
}

std::string formatNumber(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string formatRatio(double numerator, double denominator) {
    if (denominator <= 0)
        return "n/a";
    return formatNumber("%.2fx", numerator / denominator);
}

void printRow(const std::string &label, const std::string &paint, const std::string &rss) {
    std::printf("%-18s%16s%17s\n", label.c_str(), paint.c_str(), rss.c_str());
}

void requireExecutable(const std::string &what, const std::string &path) {
    if (access(path.c_str(), X_OK) != 0)
        throw BenchError(what + " is not an executable file: " + path + " (" + std::strerror(errno) + ")");
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parseOptions(argc, argv);

    const char *platformEnv = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = platformEnv && *platformEnv ? platformEnv : "default";

    Subject client{"quolm-raruri", options.client, options.clientArgs, {}};
    Subject floor{"bare Qt window", options.floor, {}, {}};

    try {
        requireExecutable("--client", client.path);
        requireExecutable("--floor", floor.path);

        // One discarded warm-up each fills the page cache and any first-run
        // state (font cache, settings), so every measured run starts alike.
        // The measured runs alternate between the two binaries so that drift
        // in machine load lands on both sides of the ratio equally.
        for (Subject *subject : {&client, &floor}) {
            const Sample warm = runOnce(*subject, "warm-up", options.timeoutSeconds);
            if (options.verbose)
                std::fprintf(stderr, "%-15s warm-up  %9.1f ms %8.1f MiB (discarded)\n",
                             subject->label.c_str(), warm.firstPaintMs, warm.peakRssMiB);
        }
        for (int run = 1; run <= options.runs; ++run) {
            for (Subject *subject : {&client, &floor}) {
                const std::string runName = "run " + std::to_string(run) + "/" + std::to_string(options.runs);
                const Sample sample = runOnce(*subject, runName, options.timeoutSeconds);
                subject->samples.push_back(sample);
                if (options.verbose)
                    std::fprintf(stderr, "%-15s %-8s %9.1f ms %8.1f MiB\n", subject->label.c_str(),
                                 runName.c_str(), sample.firstPaintMs, sample.peakRssMiB);
            }
        }
    } catch (const BenchError &error) {
        std::string message = error.what();
        while (message.ends_with('\n'))
            message.pop_back();
        std::fprintf(stderr, "bench-startup: error: %s\n", message.c_str());
        return 1;
    }

    const double clientPaint = medianOf(client, &Sample::firstPaintMs);
    const double clientRss = medianOf(client, &Sample::peakRssMiB);
    const double floorPaint = medianOf(floor, &Sample::firstPaintMs);
    const double floorRss = medianOf(floor, &Sample::peakRssMiB);

    std::printf("startup benchmark (%d runs, median; platform %s)\n", options.runs, platform.c_str());
    printRow("", "first paint (ms)", "peak RSS (MiB)");
    printRow(client.label, formatNumber("%.1f", clientPaint), formatNumber("%.1f", clientRss));
    printRow(floor.label, formatNumber("%.1f", floorPaint), formatNumber("%.1f", floorRss));
    printRow("ratio", formatRatio(clientPaint, floorPaint), formatRatio(clientRss, floorRss));
    return 0;
}
