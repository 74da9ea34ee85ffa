// bench-catalog: how long the Host's website catalog fetch takes to read and
// join a full-size catalog (10 pages of 100 products, the most it ever reads)
// from a store on loopback, and how much memory the fetch needs at its peak.
//
//   bench-catalog [--runs N] [--devserver PATH]
//
// The store is quolm-devserver in its own process, stretched to 1000
// products through /dev/store, so the timings include the store building its
// pages (as a real store would) but the memory is the fetching process's
// alone. Each locale gets one discarded warm-up run, then N measured ones.
// Peak memory is VmHWM, reset before each locale through /proc/self/clear_refs
// so a row does not inherit the peak of the one before it.

#include "common/Failure.h"
#include "native/brand_http/CatalogFetcher.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

using quolm::brand::CatalogFetcher;

namespace {

constexpr int catalogProducts = 1000;
constexpr int startTimeoutMs = 15000;

struct Options {
    int runs = 7;
    QString devserver = QStringLiteral(QUOLM_DEVSERVER_EXECUTABLE);
};

Options parse(const QStringList &arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs"))
            options.runs = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--devserver"))
            options.devserver = arguments.at(i + 1);
    }
    return options;
}

[[noreturn]] void fail(const QString &message) {
    std::fprintf(stderr, "bench-catalog: error: %s\n", qPrintable(message));
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// VmHWM from /proc/self/status, in MiB; 0 when it cannot be read.
double peakRssMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

// Writing 5 resets VmHWM to the current RSS (Linux 4.0 and later).
bool resetPeakRss() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Runs the fetch to its end on a nested event loop; the catalog text, or the
// failure code.
QString fetchOnce(const CatalogFetcher &fetcher, const QString &locale, QString *failure) {
    QEventLoop loop;
    QString catalog;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            catalog = co_await fetcher.fetch(locale);
        } catch (...) {
            *failure = quolm::currentFailureCode();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    return catalog;
}

class Store {
public:
    explicit Store(const QString &program) {
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(startTimeoutMs))
            fail(QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString()));
        const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        QByteArray output;
        while (!m_origin.isValid()) {
            if (!m_process.waitForReadyRead(startTimeoutMs))
                fail(QStringLiteral("%1 did not say where it listens").arg(program));
            output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
            if (match.hasMatch())
                m_origin = QUrl(match.captured(1));
        }
    }

    ~Store() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    QUrl origin() const { return m_origin; }

    void setProducts(int count) {
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(m_origin.resolved(QUrl(QStringLiteral("/dev/store"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply =
            network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("products"), count}}).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(startTimeoutMs, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        if (status != 200)
            fail(QStringLiteral("/dev/store answered %1").arg(status));
    }

private:
    QProcess m_process;
    QUrl m_origin;
};

struct Row {
    QString locale;
    double medianMs = 0;
    double peakMiB = 0;
    qsizetype items = 0;
    qsizetype bytes = 0;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    Store store(options.devserver);
    store.setProducts(catalogProducts);
    const CatalogFetcher fetcher(store.origin());

    const bool peakResets = resetPeakRss();
    std::vector<Row> rows;
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("ru")}) {
        Row row{locale};
        resetPeakRss();
        std::vector<double> samples;
        for (int run = 0; run <= options.runs; ++run) {
            QString failure;
            QElapsedTimer timer;
            timer.start();
            const QString catalog = fetchOnce(fetcher, locale, &failure);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (!failure.isEmpty())
                fail(QStringLiteral("fetch for %1 failed with %2").arg(locale, failure));
            if (run == 0) { // the warm-up fills caches and connection pools
                const QJsonObject parsed = QJsonDocument::fromJson(catalog.toUtf8()).object();
                row.items = parsed.value(QLatin1String("items")).toArray().size();
                row.bytes = catalog.toUtf8().size();
                if (row.items != catalogProducts)
                    fail(QStringLiteral("fetch for %1 joined %2 products, expected %3")
                             .arg(locale)
                             .arg(row.items)
                             .arg(catalogProducts));
                continue;
            }
            samples.push_back(ms);
        }
        row.medianMs = median(samples);
        row.peakMiB = peakRssMiB();
        rows.push_back(row);
    }

    std::printf("catalog benchmark (%d runs, median; 10 pages x 100 products from quolm-devserver on "
                "loopback)\n",
                options.runs);
    std::printf("%-18s%16s%17s%15s\n", "", "fetch+join (ms)", "peak RSS (MiB)", "catalog (KiB)");
    for (const Row &row : rows) {
        std::printf("%-18s%16.1f%17.1f%15.0f\n", qPrintable(QStringLiteral("locale ") + row.locale),
                    row.medianMs, row.peakMiB, double(row.bytes) / 1024.0);
    }
    if (!peakResets)
        std::printf("(peak RSS could not be reset between rows: each row includes the ones above)\n");
    return EXIT_SUCCESS;
}
