// Localisation costs: how long a language switch takes (reading and merging
// the English base with the language's own file), and how many texts per
// second translate() turns out for the kinds of keys the views look up.

#include "ui/i18n/Dictionary.h"
#include "ui/i18n/LanguageList.h"
#include "ui/i18n/Translator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quolm::ui;

namespace {

struct Options {
    int runs = 7;
};

Options parse(const QStringList &arguments) {
    Options options;
    const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < arguments.size())
        options.runs = std::max(1, arguments.at(at + 1).toInt());
    return options;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per language switch, the median over the runs.
double switchMicroseconds(const QString &code, int runs) {
    constexpr int switchesPerRun = 50;
    std::vector<double> samples;
    qsizetype sink = 0;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < switchesPerRun; ++i)
            sink += Dictionary::load(code).size();
        if (run > 0) // the first run warms the caches and is discarded
            samples.push_back(double(timer.nsecsElapsed()) / 1000.0 / switchesPerRun);
    }
    if (sink == 0)
        std::fprintf(stderr, "bench-i18n: no texts loaded for %s\n", qPrintable(code));
    return median(samples);
}

struct Lookup {
    const char *label;
    QString key;
    QVariantMap params;
};

// Nanoseconds per translate() call, the median over the runs.
double translateNanoseconds(const Translator &translator, const Lookup &lookup, int runs) {
    constexpr int callsPerRun = 200000;
    std::vector<double> samples;
    qsizetype sink = 0;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < callsPerRun; ++i)
            sink += translator.translate(lookup.key, lookup.params).size();
        if (run > 0)
            samples.push_back(double(timer.nsecsElapsed()) / callsPerRun);
    }
    if (sink == 0)
        std::fprintf(stderr, "bench-i18n: empty texts\n");
    return median(samples);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    std::printf("i18n benchmark (%d runs, median)\n\n", options.runs);
    std::printf("%-28s%14s%10s\n", "language switch", "per switch", "texts");
    for (const UiLanguage &language : LanguageList::all()) {
        const double us = switchMicroseconds(language.code, options.runs);
        std::printf("%-28s%11.1f us%10lld\n", qPrintable(language.code + " (" + language.localeTag + ")"), us,
                    static_cast<long long>(Dictionary::load(language.code).size()));
    }

    const std::vector<Lookup> lookups{
        {"plain text", QStringLiteral("nav.orders"), {}},
        {"one placeholder", QStringLiteral("login.expires"), {{QStringLiteral("minutes"), 10}}},
        {"two placeholders",
         QStringLiteral("notifications.messageBody"),
         {{QStringLiteral("order"), 1042}, {QStringLiteral("sender"), QStringLiteral("Mira")}}},
        {"English fallback", QStringLiteral("account.logout"), {}},
        {"missing key", QStringLiteral("orders.noSuchKey"), {}},
    };
    std::printf("\n%-28s%14s%16s\n", "translate (es)", "per call", "calls per s");
    const Translator spanish(Dictionary::load(QStringLiteral("es")));
    for (const Lookup &lookup : lookups) {
        const double ns = translateNanoseconds(spanish, lookup, options.runs);
        std::printf("%-28s%11.0f ns%16.0f\n", lookup.label, ns, 1e9 / ns);
    }
    return EXIT_SUCCESS;
}
