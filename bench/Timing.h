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

// Runs the sides in turn, each once per repetition, so that a change in the
// machine's load between them falls on every side of a ratio. Each side
// returns its own seconds, so that it can leave its set-up out. Returns the
// sides' medians in their order.
inline std::vector<double> interleavedMedians(int repetitions,
                                              const std::vector<std::function<double()>>& sides)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int i = 0; i < repetitions; ++i)
        for (std::size_t side = 0; side < sides.size(); ++side)
            times[side].push_back(sides[side]());
    std::vector<double> medians;
    for (auto& sideTimes : times)
        medians.push_back(median(std::move(sideTimes)));
    return medians;
}

// interleavedMedians of a reference and a measured side.
inline PairedMedians pairedMedians(int repetitions, const std::function<double()>& reference,
                                   const std::function<double()>& measured)
{
    const auto medians = interleavedMedians(repetitions, {reference, measured});
    return {medians[0], medians[1]};
}

}  // namespace bench
