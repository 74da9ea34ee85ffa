#pragma once

#include <vector>

// The summaries the benchmarks print of their runs and steps.
class BenchStats final {
public:
    // 0 for no values.
    static double median(std::vector<double> values);
    // The value at share (0 to 1) of the sorted values; 0 for no values.
    static double percentile(std::vector<double> values, double share);
};
