#pragma once

#include "IdleMeasure.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace quolm::bench {

// The cells and the notes the tables of the whole-client benchmarks share.
class BenchTable {
public:
    // One row: the label left-aligned in the first width, each cell
    // right-aligned in the widths that follow.
    static void printRow(const QString &label, const QStringList &cells, std::initializer_list<int> widths);
    static QString number(const char *format, double value);
    // "1.23x", or "n/a" over nothing.
    static QString ratio(double numerator, double denominator);
    // The idle columns: RSS (MiB), CPU (ms), on-CPU (ms) and wake-ups.
    static QStringList idleCells(const IdleMeasure::Figures &figures);
    // The same columns as the ratios of two runs.
    static QStringList idleRatios(const IdleMeasure::Figures &over, const IdleMeasure::Figures &under);
    // What the idle columns measure (IdleMeasure's readings).
    static void printIdleNotes();
    // Where the windows were during the idle period, and how the
    // notification area was provided, when it was.
    static void printBackground(const QString &clientLabel, const IdleMeasure::Figures &client,
                                const IdleMeasure::Figures &floor, const QString &tray);
};

} // namespace quolm::bench
