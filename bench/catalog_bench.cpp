// bench-catalog: how long the Host's website catalog fetch takes to read and
// join a full-size catalog (10 pages of 100 products, the most it ever reads)
// from a store on loopback, how long the client then takes to turn it into
// the price list's catalog (parse the text, normalise every product, its
// copy from HTML to text in the language), and how much memory both need at
// their peak. Then the HTML-to-text conversion of hostile copy at two sizes,
// n and 4n, with the ratio of their times beside the 4x of linear time.
//
//   bench-catalog [--runs N] [--devserver PATH]
//
// The store is quolm-devserver in its own process, stretched to 1000
// products through /dev/store, so the timings include the store building its
// pages (as a real store would) but the memory is the fetching process's
// alone. Each locale gets one discarded warm-up run, then N measured ones.
// Peak memory is VmHWM, reset before each locale through /proc/self/clear_refs
// so a row does not inherit the peak of the one before it.

#include "common/Clock.h"
#include "common/Failure.h"
#include "native/brand_http/CatalogFetcher.h"
#include "ui/catalog/CatalogNormaliser.h"
#include "ui/catalog/HtmlText.h"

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
// What a full catalog may take from the fetch's start to the normalised
// catalog.
constexpr double goalMs = 150;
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
    double fetchMs = 0;
    double normaliseMs = 0;
    double totalMs = 0;
    double peakMiB = 0;
    qsizetype items = 0;
    qsizetype bytes = 0;
};

QString repeated(const QString &text, int times) {
    QString result;
    result.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Hostile copy of about n units of each shape.
struct NastyInput {
    const char *name;
    QString (*make)(int n);
};

const NastyInput nastyInputs[] = {
    {"nesting",
     [](int n) { return repeated(QStringLiteral("<div>a"), n) + repeated(QStringLiteral("</div>"), n); }},
    {"unclosed lists", [](int n) { return repeated(QStringLiteral("<ul><li>x"), n); }},
    {"table cells",
     [](int n) {
         return QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x</td>"), n) +
                QStringLiteral("</tr></table>");
     }},
    {"paragraphs", [](int n) { return repeated(QStringLiteral("<p>a  \t b</p>\n\n\n"), n); }},
    {"entities", [](int n) { return repeated(QStringLiteral("&amp;&#65;&bogus;&#x;&lt"), n); }},
    {"stray tags", [](int n) { return repeated(QStringLiteral("</p></td><tr>x</b>"), n); }},
    {"script text",
     [](int n) {
         return QStringLiteral("<script>") + repeated(QStringLiteral("</scrip"), n) +
                QStringLiteral("</script>after");
     }},
    {"one text node", [](int n) { return QString(n * 10, u'w'); }},
};

double htmlMs(const QString &html, int runs) {
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString text = quolm::ui::HtmlText::plainText(html, QStringLiteral("ru"));
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (text.isNull() && !html.isEmpty())
            fail(QStringLiteral("no text from %1 units of HTML").arg(html.size()));
    }
    return median(samples);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    Store store(options.devserver);
    store.setProducts(catalogProducts);
    const CatalogFetcher fetcher(store.origin());

    const quolm::ui::CatalogNormaliser normaliser(store.origin(), quolm::SystemClock::instance());
    const bool peakResets = resetPeakRss();
    std::vector<Row> rows;
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("ru")}) {
        Row row{locale};
        resetPeakRss();
        std::vector<double> fetches;
        std::vector<double> normalisations;
        std::vector<double> totals;
        for (int run = 0; run <= options.runs; ++run) {
            QString failure;
            QElapsedTimer timer;
            timer.start();
            const QString catalog = fetchOnce(fetcher, locale, &failure);
            const double fetchMs = double(timer.nsecsElapsed()) / 1e6;
            if (!failure.isEmpty())
                fail(QStringLiteral("fetch for %1 failed with %2").arg(locale, failure));
            // As the client does it: the command's text parsed, then
            // normalised for the interface language.
            timer.restart();
            qsizetype items = 0;
            try {
                const QJsonDocument document = QJsonDocument::fromJson(catalog.toUtf8());
                items = normaliser.normaliseCatalog(document.object(), locale).items.size();
            } catch (...) {
                fail(
                    QStringLiteral("normalising %1 failed with %2").arg(locale, quolm::currentFailureCode()));
            }
            const double normaliseMs = double(timer.nsecsElapsed()) / 1e6;
            if (run == 0) { // the warm-up fills caches and connection pools
                row.items = items;
                row.bytes = catalog.toUtf8().size();
                if (row.items != catalogProducts)
                    fail(QStringLiteral("the catalog for %1 holds %2 products, expected %3")
                             .arg(locale)
                             .arg(row.items)
                             .arg(catalogProducts));
                continue;
            }
            fetches.push_back(fetchMs);
            normalisations.push_back(normaliseMs);
            totals.push_back(fetchMs + normaliseMs);
        }
        row.fetchMs = median(fetches);
        row.normaliseMs = median(normalisations);
        row.totalMs = median(totals);
        row.peakMiB = peakRssMiB();
        rows.push_back(row);
    }

    std::printf("catalog benchmark (%d runs, median; 10 pages x 100 products from quolm-devserver on "
                "loopback)\n",
                options.runs);
    std::printf("%-12s%12s%16s%16s%8s%17s%15s\n", "", "fetch (ms)", "normalise (ms)", "together (ms)", "goal",
                "peak RSS (MiB)", "catalog (KiB)");
    for (const Row &row : rows) {
        std::printf("%-12s%12.1f%16.1f%16.1f%8s%17.1f%15.0f\n",
                    qPrintable(QStringLiteral("locale ") + row.locale), row.fetchMs, row.normaliseMs,
                    row.totalMs, qPrintable(QStringLiteral("<%1").arg(goalMs)), row.peakMiB,
                    double(row.bytes) / 1024.0);
    }
    if (!peakResets)
        std::printf("(peak RSS could not be reset between rows: each row includes the ones above)\n");

    // Hostile copy: the time at n and at 4n; linear time gives about 4x.
    constexpr int n = 25'000;
    std::printf("\nHTML to text of hostile copy (median of %d, Russian localisation)\n", options.runs);
    std::printf("%-16s%12s%14s%14s%8s\n", "", "n (units)", "n (ms)", "4n (ms)", "ratio");
    for (const NastyInput &input : nastyInputs) {
        const QString small = input.make(n);
        const QString large = input.make(4 * n);
        const double smallMs = htmlMs(small, options.runs);
        const double largeMs = htmlMs(large, options.runs);
        std::printf("%-16s%12lld%14.2f%14.2f%7.2fx\n", input.name, static_cast<long long>(small.size()),
                    smallMs, largeMs, smallMs > 0 ? largeMs / smallMs : 0.0);
    }
    std::printf("(linear time: a ratio near 4x)\n");
    return EXIT_SUCCESS;
}
