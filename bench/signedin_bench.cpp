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
// Every restore rotates the refresh token; the client writes the new one back
// to the keyring, and each run checks that it did, since the next run starts
// from it.

#include "ProcessUsage.h"
#include "common/Failure.h"
#include "harness/DevServerProcess.h"
#include "harness/PrivateKeyring.h"
#include "harness/X11BenchDisplay.h"
#include "harness/X11WindowClose.h"
#include "host/HostConfig.h"
#include "platform/CredentialStore.h"
#include "platform/PlatformServices.h"
#include "ui/core/Preferences.h"
#include "ui/settings/DeviceSettings.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

using quolm::platform::CredentialStore;

constexpr quint16 servicesPort = 8787;
const QString servicesOrigin = QStringLiteral("http://127.0.0.1:8787");
// Where the client's vault keeps the refresh token within its service.
const QString tokenAccount = QStringLiteral("refresh-token");
constexpr int stepMs = 30000;
// After the window is closed: long enough for it to go and for the work its
// going causes to finish before the idle period begins.
constexpr int backgroundSettleMs = 2000;

class BenchError : public std::runtime_error {
public:
    explicit BenchError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

struct Options {
    int runs = 7;
    int settleSeconds = 5;
    int idleSeconds = 60;
    int timeoutSeconds = 60;
    QString client;
    QString floor;
    QString devserver;
    bool verbose = false;
};

[[noreturn]] void usageError(const QString &message) {
    std::fprintf(
        stderr,
        "bench-signedin: %s\n\n"
        "usage: bench-signedin --client PATH --floor PATH --devserver PATH [--runs N]\n"
        "                      [--settle SECONDS] [--idle SECONDS] [--timeout SECONDS] [--verbose]\n",
        qPrintable(message));
    std::exit(2);
}

Options parseOptions(const QStringList &arguments) {
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--verbose")) {
            options.verbose = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            usageError(QStringLiteral("unknown option or missing value: ") + arg);
        const QString value = arguments.at(++i);
        bool ok = false;
        const int number = value.toInt(&ok);
        const auto positive = [&] {
            if (!ok || number < 1)
                usageError(arg + QStringLiteral(" needs a positive integer, got '") + value +
                           QLatin1Char('\''));
            return number;
        };
        if (arg == QLatin1String("--runs"))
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
            usageError(QStringLiteral("unknown option: ") + arg);
    }
    if (options.client.isEmpty() || options.floor.isEmpty() || options.devserver.isEmpty())
        usageError(QStringLiteral("--client, --floor and --devserver are required"));
    return options;
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Runs a task to its end on a nested event loop.
template <typename T> T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    bool done = false;
    QString failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failure = quolm::currentFailureCode();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (!result)
        throw BenchError(QStringLiteral("keyring: ") + failure);
    return *result;
}

QString lastLines(const QByteArray &text, int count = 20) {
    QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("  (nothing on stderr)");
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return QStringLiteral("  ") + lines.join(QStringLiteral("\n  "));
}

// Whether the measured windows go to the X display (Qt's xcb platform).
bool onX11() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.isEmpty() || platform.startsWith("xcb");
}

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
    double idleRssMiB = 0;
    double idleCpuMs = 0;
    quolm::bench::ProcessUsage::Threads idleThreads;
    QString background;
};

class SignedInBench {
public:
    explicit SignedInBench(Options options)
        : m_options(std::move(options))
        , m_config(quolm::host::HostConfig::fromBuild())
        , m_platform({m_config.productName, m_config.identifier}) {}

    ~SignedInBench() {
        m_services.stop();
        m_keyring.stop();
    }

    void run();

private:
    void startKeyring();
    void startServices();
    QString signInForToken();
    QString storedToken();
    void storeToken(const QString &token);
    void enableBackgroundRun();

    // Starts the subject and waits for its paint line; the milliseconds from
    // the start to the paint.
    double startAndAwaitPaint(const Subject &subject, QProcess &process, const QString &runName);
    void timedRun(Subject &subject, const QString &runName, bool record);
    void idleRun(Subject &subject);
    void checkRotated(const QString &before, const QString &runName);
    void printTable() const;

    Options m_options;
    quolm::host::HostConfig m_config;
    quolm::test::PrivateKeyring m_keyring;
    QProcessEnvironment m_env;
    quolm::test::DevServerProcess m_services;
    QNetworkAccessManager m_network;
    // The client's own platform services: the refresh token goes through
    // the same credential store the client reads it with.
    quolm::platform::PlatformServices m_platform;
    quolm::test::X11BenchDisplay m_display;
    QString m_tray;
    Subject m_client;
    Subject m_floor;
};

void SignedInBench::startKeyring() {
    const QString problem = m_keyring.start();
    if (!problem.isEmpty())
        throw BenchError(QStringLiteral("keyring: ") + problem);
    m_env = m_keyring.environment();
}

void SignedInBench::startServices() {
    // Nobody reads the services' log while the clients run: it goes to a
    // file, so a full pipe can never stall them.
    const QString problem =
        m_services.start(m_options.devserver, servicesPort, {}, m_env,
                         m_env.value(QStringLiteral("HOME")) + QStringLiteral("/devserver.log"));
    if (!problem.isEmpty())
        throw BenchError(problem);
}

QString SignedInBench::signInForToken() {
    QNetworkRequest request(QUrl(servicesOrigin + QStringLiteral("/api/v1/auth/password")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("username"), QStringLiteral("demo@quolm.test")},
                           {QStringLiteral("password"), QStringLiteral("demo-password")},
                           {QStringLiteral("clientType"), QStringLiteral("raruri")}};
    std::unique_ptr<QNetworkReply> reply(
        m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray answer = reply->readAll();
    const QString token =
        QJsonDocument::fromJson(answer).object().value(QStringLiteral("refreshToken")).toString();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || token.isEmpty())
        throw BenchError(QStringLiteral("signing in to the services failed: ") + reply->errorString() +
                         QStringLiteral(" ") + QString::fromUtf8(answer));
    return token;
}

QString SignedInBench::storedToken() {
    const CredentialStore::ReadResult read =
        finish(m_platform.credentials().read(m_config.credentialService, tokenAccount));
    if (read.outcome != CredentialStore::Outcome::Done)
        throw BenchError(QStringLiteral("no refresh token in the keyring (service \"%1\", account \"%2\")")
                             .arg(m_config.credentialService, tokenAccount));
    return QString::fromUtf8(read.secret);
}

void SignedInBench::storeToken(const QString &token) {
    // Stored as the client's vault stores it: UTF-8 bytes under its service
    // and account, through the same credential store.
    const CredentialStore::Outcome outcome =
        finish(m_platform.credentials().write(m_config.credentialService, tokenAccount, token.toUtf8()));
    if (outcome != CredentialStore::Outcome::Done)
        throw BenchError(QStringLiteral("cannot store the refresh token in the keyring"));
    if (storedToken() != token)
        throw BenchError(QStringLiteral("the keyring does not give back the stored refresh token"));
}

void SignedInBench::enableBackgroundRun() {
    // The client's preference file under the temporary home, where its
    // QStandardPaths::AppConfigLocation points.
    const QString path = m_env.value(QStringLiteral("XDG_CONFIG_HOME")) + QLatin1Char('/') +
                         m_config.company + QLatin1Char('/') + m_config.productName +
                         QStringLiteral("/preferences.ini");
    QDir().mkpath(QFileInfo(path).absolutePath());
    quolm::ui::Preferences(path).setValue(quolm::ui::DeviceSettings::backgroundRunKey, QStringLiteral("1"));
}

double SignedInBench::startAndAwaitPaint(const Subject &subject, QProcess &process, const QString &runName) {
    const QString who = subject.label + QLatin1Char(' ') + runName;
    process.setProcessEnvironment(m_env);
    process.setStandardInputFile(QProcess::nullDevice());
    const long long startNs = monotonicNs();
    process.start(subject.path, subject.arguments);
    if (!process.waitForStarted())
        throw BenchError(QStringLiteral("cannot start ") + who + QStringLiteral(": ") +
                         process.errorString());

    QByteArray out;
    const QDeadlineTimer deadline(std::chrono::seconds(m_options.timeoutSeconds));
    for (;;) {
        const qsizetype at = out.indexOf(subject.paintPrefix);
        const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
        if (end >= 0) {
            bool ok = false;
            const long long paintNs =
                out.mid(at + subject.paintPrefix.size(), end - at - subject.paintPrefix.size())
                    .trimmed()
                    .toLongLong(&ok);
            if (!ok || paintNs < startNs)
                throw BenchError(who + QStringLiteral(" printed a malformed paint line"));
            return double(paintNs - startNs) / 1e6;
        }
        if (process.state() != QProcess::Running || deadline.hasExpired()) {
            const bool running = process.state() == QProcess::Running;
            quolm::test::DevServerProcess::stopProcess(process);
            throw BenchError(who +
                             (running ? QStringLiteral(" did not print \"%1\" within %2 s")
                                            .arg(QString::fromLatin1(subject.paintPrefix.trimmed()))
                                            .arg(m_options.timeoutSeconds)
                                      : QStringLiteral(" ended before printing \"%1\"")
                                            .arg(QString::fromLatin1(subject.paintPrefix.trimmed()))) +
                             QStringLiteral("; its stderr:\n") + lastLines(process.readAllStandardError()));
        }
        process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
        out += process.readAllStandardOutput();
    }
}

void SignedInBench::checkRotated(const QString &before, const QString &runName) {
    const QString after = storedToken();
    if (after == before)
        throw BenchError(
            QStringLiteral("quolm-raruri ") + runName +
            QStringLiteral(": the refresh token in the keyring did not change; the client did not "
                           "restore the session or did not keep the rotated token"));
}

void SignedInBench::timedRun(Subject &subject, const QString &runName, bool record) {
    const bool isClient = &subject == &m_client;
    const QString tokenBefore = isClient ? storedToken() : QString();
    QProcess process;
    const double ms = startAndAwaitPaint(subject, process, runName);
    quolm::test::DevServerProcess::stopProcess(process);
    if (isClient)
        checkRotated(tokenBefore, runName);
    if (record)
        subject.paintMs.push_back(ms);
    if (m_options.verbose)
        std::fprintf(stderr, "%-15s %-9s %9.1f ms%s\n", qPrintable(subject.label), qPrintable(runName), ms,
                     record ? "" : " (discarded)");
}

void SignedInBench::idleRun(Subject &subject) {
    const QString runName = QStringLiteral("idle run");
    const QString who = subject.label + QLatin1Char(' ') + runName;
    const bool isClient = &subject == &m_client;
    const QString tokenBefore = isClient ? storedToken() : QString();
    QProcess process;
    startAndAwaitPaint(subject, process, runName);
    const qint64 pid = process.processId();
    const auto stayUp = [&](int ms, const char *during) {
        // Waiting for the end reads whatever the process prints meanwhile.
        if (process.waitForFinished(ms) || process.state() != QProcess::Running)
            throw BenchError(who + QStringLiteral(" ended ") + QLatin1String(during) +
                             QStringLiteral("; its stderr:\n") + lastLines(process.readAllStandardError()));
    };
    stayUp(m_options.settleSeconds * 1000, "while settling");
    subject.idleRssMiB = quolm::bench::ProcessUsage(pid).residentMiB();

    subject.background = QStringLiteral("window left shown (not on an X display)");
    if (m_display.isOpen() && onX11()) {
        const unsigned long window = m_display.largestWindowOf(pid_t(pid));
        if (!window)
            throw BenchError(who + QStringLiteral(": no window of it is on the X display"));
        if (!quolm::test::requestX11WindowClose(window))
            throw BenchError(QStringLiteral("cannot reach the X display to close the window"));
        const QDeadlineTimer hidden(stepMs);
        while (m_display.isViewable(window) && !hidden.hasExpired())
            stayUp(50, "when its window was closed");
        subject.background = m_display.isViewable(window)
                                 ? QStringLiteral("window closed, but it stayed on screen")
                                 : QStringLiteral("window closed and hidden");
    }
    stayUp(backgroundSettleMs, "after its window was closed");

    const quolm::bench::ProcessUsage usage(pid);
    const double cpuBefore = usage.cpuMs();
    const auto threadsBefore = usage.threads();
    stayUp(m_options.idleSeconds * 1000, "while idle");
    subject.idleCpuMs = usage.cpuMs() - cpuBefore;
    subject.idleThreads = quolm::bench::ProcessUsage::threadUse(threadsBefore, usage.threads());
    quolm::test::DevServerProcess::stopProcess(process);
    if (isClient)
        checkRotated(tokenBefore, runName);
    if (m_options.verbose)
        std::fprintf(stderr, "%-15s %-9s %9.1f MiB %9.0f ms CPU in %d s (%s)\n", qPrintable(subject.label),
                     qPrintable(runName), subject.idleRssMiB, subject.idleCpuMs, m_options.idleSeconds,
                     qPrintable(subject.background));
}

void SignedInBench::run() {
    m_client = {QStringLiteral("quolm-raruri"),
                m_options.client,
                {QStringLiteral("--report-signed-in-paint")},
                "signed-in-paint-ns ",
                {},
                0,
                0,
                {}};
    m_floor = {QStringLiteral("bare Qt window"),
               m_options.floor,
               {QStringLiteral("--stay-after-first-paint")},
               "first-paint-ns ",
               {},
               0,
               0,
               {}};
    for (const QString &path : {m_client.path, m_floor.path, m_options.devserver}) {
        if (!QFileInfo(path).isExecutable())
            throw BenchError(QStringLiteral("not an executable file: ") + path);
    }

    m_network.setProxy(QNetworkProxy::NoProxy);
    startKeyring();
    startServices();
    storeToken(signInForToken());
    enableBackgroundRun();
    if (m_display.isOpen() && onX11()) {
        m_tray = QString::fromStdString(m_display.ensureTray());
        if (m_tray.isEmpty())
            throw BenchError(QStringLiteral("cannot announce a notification area on the X display"));
    }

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

QString number(const char *format, double value) {
    return QString::asprintf(format, value);
}

QString ratio(double numerator, double denominator) {
    return denominator > 0 ? number("%.2fx", numerator / denominator) : QStringLiteral("n/a");
}

void printRow(const QString &label, const QStringList &cells) {
    std::printf("%-16s%18s%16s%16s%18s%16s\n", qPrintable(label), qPrintable(cells.value(0)),
                qPrintable(cells.value(1)), qPrintable(cells.value(2)), qPrintable(cells.value(3)),
                qPrintable(cells.value(4)));
}

QStringList figures(const Subject &subject) {
    return {number("%.1f", median(subject.paintMs)), number("%.1f", subject.idleRssMiB),
            number("%.0f", subject.idleCpuMs), number("%.1f", subject.idleThreads.runMs),
            QString::number(subject.idleThreads.switches)};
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
             {ratio(median(m_client.paintMs), median(m_floor.paintMs)),
              ratio(m_client.idleRssMiB, m_floor.idleRssMiB), ratio(m_client.idleCpuMs, m_floor.idleCpuMs),
              ratio(m_client.idleThreads.runMs, m_floor.idleThreads.runMs),
              ratio(double(m_client.idleThreads.switches), double(m_floor.idleThreads.switches))});
    std::printf("  first paint: quolm-raruri's signed-in layout, session restored from the keyring\n");
    std::printf("  idle RSS: VmRSS %d s after that paint, window shown\n", m_options.settleSeconds);
    std::printf("  idle, window in the background: CPU = utime+stime (/proc/<pid>/stat, %ld ms ticks);\n"
                "    on-CPU = scheduler run time and wake-ups = context switches, summed over threads\n",
                1000 / sysconf(_SC_CLK_TCK));
    std::printf("  background: background running on; quolm-raruri: %s; bare Qt window: %s\n",
                qPrintable(m_client.background), qPrintable(m_floor.background));
    if (!m_tray.isEmpty())
        std::printf("  tray: %s\n", qPrintable(m_tray));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());
    try {
        SignedInBench bench(options);
        bench.run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench-signedin: error: %s\n", error.what());
        return 1;
    }
    return 0;
}
