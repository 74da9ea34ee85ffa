/*
 * Formats figures into text cells and prints them to stdout as aligned rows, with notes on how
 * they were obtained. The idle cells and their ratios are built in one shared column order, so a
 * row of either kind fits under the same headings.
 */
#include "BenchTable.h"

#include <cstdio>

#include <unistd.h>

namespace quolm::bench {

void BenchTable::printRow(const QString &label, const QStringList &cells, std::initializer_list<int> widths) {
    QString row;
    // The first width belongs to the label, so cells are counted from -1. A missing cell prints as
    // blanks, and text longer than its width is not cut but pushes the rest right.
    qsizetype column = -1;
    for (const int width : widths) {
        row += column < 0 ? label.leftJustified(width) : cells.value(column).rightJustified(width);
        ++column;
    }
    std::printf("%s\n", qPrintable(row));
}

QString BenchTable::number(const char *format, double value) {
    return QString::asprintf(format, value);
}

QString BenchTable::ratio(double numerator, double denominator) {
    // A floor that used 0 ms has no meaningful ratio, so it prints as n/a instead of dividing by
    // zero.
    return denominator > 0 ? number("%.2fx", numerator / denominator) : QStringLiteral("n/a");
}

QStringList BenchTable::idleCells(const IdleMeasure::Figures &figures) {
    return {number("%.1f", figures.rssMiB), number("%.0f", figures.cpuMs),
            number("%.1f", figures.threads.runMs), QString::number(figures.threads.switches)};
}

QStringList BenchTable::idleRatios(const IdleMeasure::Figures &over, const IdleMeasure::Figures &under) {
    return {ratio(over.rssMiB, under.rssMiB), ratio(over.cpuMs, under.cpuMs),
            ratio(over.threads.runMs, under.threads.runMs),
            ratio(double(over.threads.switches), double(under.threads.switches))};
}

void BenchTable::printIdleNotes() {
    std::printf("  idle, window in the background: CPU = utime+stime (/proc/<pid>/stat, %ld ms ticks);\n"
                "    on-CPU = scheduler run time and wake-ups = context switches, summed over threads\n",
                1000 / sysconf(_SC_CLK_TCK));
}

void BenchTable::printBackground(const QString &clientLabel, const IdleMeasure::Figures &client,
                                 const IdleMeasure::Figures &floor, const QString &tray) {
    std::printf("  background: background running on; %s: %s; bare Qt window: %s\n", qPrintable(clientLabel),
                qPrintable(client.background), qPrintable(floor.background));
    if (!tray.isEmpty())
        std::printf("  tray: %s\n", qPrintable(tray));
}

} // namespace quolm::bench
