#pragma once
// Wall-clock timing with repetitions; figures are medians.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

inline double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// work as a side of pairedMedians that is timed whole.
inline std::function<double()> timed(std::function<void()> work)
{
    return [work = std::move(work)] { return secondsOf(work); };
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct PairedMedians {
    double reference;
    double measured;
};

// Alternates the two so that a change in the machine's load between them
// falls on both sides of the ratio. Each side returns its own seconds, so
// that it can leave its set-up out.
inline PairedMedians pairedMedians(int repetitions, const std::function<double()>& reference,
                                   const std::function<double()>& measured)
{
    std::vector<double> referenceTimes, measuredTimes;
    for (int i = 0; i < repetitions; ++i) {
        referenceTimes.push_back(reference());
        measuredTimes.push_back(measured());
    }
    return {median(referenceTimes), median(measuredTimes)};
}

}  // namespace bench
