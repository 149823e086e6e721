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

// The median of each side's times, in the sides' order.
inline std::vector<double> mediansOf(std::vector<std::vector<double>> times)
{
    std::vector<double> medians;
    for (auto& sideTimes : times)
        medians.push_back(median(std::move(sideTimes)));
    return medians;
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
    return mediansOf(std::move(times));
}

// One side of steppedMedians: the same result read a step at a time.
struct SteppedSide {
    std::function<void()> open;
    // Reads up to a step of rows; whether the result has more.
    std::function<bool(int rows)> step;
    std::function<void()> finish;
};

// The sides' whole reads, each timed as the sum of its parts, with the
// parts of all sides taken in turn: opens, then a step of each side that
// has rows left, and so on to the end, then the finishes. This machine's
// speed swings by a fifth from one second to the next, so two whole reads
// of two seconds each, even paired, differ by that much; steps of a few
// milliseconds, taken in turn, see the same swings. The order of the sides
// turns round at every round of steps (A B B A ...): two identical loops
// stepped always in one order gave the second 1.03 x the first's time, the
// other way round 0.97 x, turning round 1.00 x. Returns the medians of the
// sides' sums, in their order.
inline std::vector<double> steppedMedians(int repetitions, int stepRows,
                                          const std::vector<SteppedSide>& sides)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int i = 0; i < repetitions; ++i) {
        std::vector<double> sums(sides.size());
        std::vector<bool> more(sides.size(), true);
        for (std::size_t side = 0; side < sides.size(); ++side)
            sums[side] += secondsOf(sides[side].open);
        for (bool any = true, forward = true; any; forward = !forward) {
            any = false;
            for (std::size_t turn = 0; turn < sides.size(); ++turn) {
                const std::size_t side = forward ? turn : sides.size() - 1 - turn;
                if (!more[side])
                    continue;
                sums[side] += secondsOf([&] { more[side] = sides[side].step(stepRows); });
                any = any || more[side];
            }
        }
        for (std::size_t side = 0; side < sides.size(); ++side) {
            sums[side] += secondsOf(sides[side].finish);
            times[side].push_back(sums[side]);
        }
    }
    return mediansOf(std::move(times));
}

// interleavedMedians of a reference and a measured side.
inline PairedMedians pairedMedians(int repetitions, const std::function<double()>& reference,
                                   const std::function<double()>& measured)
{
    const auto medians = interleavedMedians(repetitions, {reference, measured});
    return {medians[0], medians[1]};
}

}  // namespace bench
