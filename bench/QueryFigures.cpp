#include "QueryFigures.h"

#include <string>

#include "RawFetch.h"
#include "Timing.h"
#include "Session.h"

namespace bench {
namespace {

constexpr int kFirstScreenRows = 30;

double firstScreenSeconds(const std::string& path, int repetitions, std::uint64_t* fetchesAtOpen) {
    Session session(path);
    return medianSeconds(repetitions, [&] {
        const auto before = session.query.serverFetchCount();
        session.run();
        if (fetchesAtOpen)
            *fetchesAtOpen = session.query.serverFetchCount() - before;
        session.query.fetchUpTo(kFirstScreenRows - 1);
    });
}

}  // namespace

void queryFigures(Report& report, const std::string& bigDb, const std::string& smallDb, const Sizes& sizes) {
    RawConnection raw(bigDb);
    const auto counted = raw.fetchAll(kSelectAll, true);
    std::size_t cacheBytes = 0;
    PairedMedians fetchAll{};
    {
        Session session(bigDb);
        fetchAll = pairedMedians(
            sizes.repetitions, [&] { raw.fetchAll(kSelectAll, false); },
            [&] {
                const double seconds = secondsOf([&] {
                    session.run();
                    session.query.last();
                });
                cacheBytes = session.query.cacheBytesHeld();
                return seconds;
            });
    }
    report.info("raw (" + std::to_string(counted.rows) + " rows)", fetchAll.reference, "s");
    report.ratio("fetch-all / raw", fetchAll.measured, fetchAll.reference, 1.25);

    std::uint64_t fetchesAtOpen = 0;
    const double firstBig = firstScreenSeconds(bigDb, sizes.repetitions * 3, &fetchesAtOpen);
    const double firstSmall = firstScreenSeconds(smallDb, sizes.repetitions * 3, nullptr);
    report.info("first-screen " + std::to_string(sizes.smallRows) + " rows", firstSmall, "s");
    report.ratio("first-screen " + std::to_string(sizes.bigRows) + " / small", firstBig, firstSmall, 1.2);
    report.bound("rows fetched by open", static_cast<double>(fetchesAtOpen), kFirstScreenRows, "rows");

    const double mib = 1024.0 * 1024.0;
    report.info("actual data", counted.dataBytes / mib, "MiB");
    report.bound("cache memory", cacheBytes / mib, (1.3 * counted.dataBytes + 8 * mib) / mib, "MiB");
}

}  // namespace bench
