/*
 * Sorts its own copy of the samples, so the caller's order survives.
 */
#include "BenchStats.h"

#include <algorithm>

double BenchStats::median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double BenchStats::percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded half up: 0.95 of 7 values is int(5.7 + 0.5), index 6.
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}
