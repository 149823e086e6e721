/*
 * Measures the database layer against the raw loops on a directly opened database. One untimed raw
 * pass counts rows and data bytes, then the layer is stepped beside each raw loop for the
 * fetch-all ratios. After that the first screen of a small and a big table are timed in pairs, and
 * the cache size is set against the counted bytes.
 */
#include "QueryFigures.h"

#include <string>
#include <vector>

#include "FetchSides.h"

namespace bench {
namespace {

constexpr int kFirstScreenRows = 30;

// Open plus the first screen's rows; the server fetches of the open itself
// are left in fetchesAtOpen.
void firstScreen(Session& session, std::uint64_t& fetchesAtOpen)
{
    const auto before = session.query.serverFetchCount();
    session.run();
    // Taken before the screen's rows are asked for, so it covers the open alone. Each repetition
    // overwrites it, and the last one is reported.
    fetchesAtOpen = session.query.serverFetchCount() - before;
    // The argument is a row index counted from 0: 29 brings in 30 rows.
    session.query.fetchUpTo(kFirstScreenRows - 1);
}

}  // namespace

void queryFigures(Report& report, const std::string& bigDb, const std::string& smallDb,
                  const Sizes& sizes)
{
    RawConnection raw(bigDb);
    RawObjectConnection rawObject(bigDb);
    // Counting bytes costs time in every row, so it has its own pass; the timed raw steps open
    // without it.
    const auto counted = raw.fetchAll(kSelectAll, true);
    std::size_t cacheBytes = 0;
    std::vector<double> againstObjectApi;
    std::vector<double> againstRaw;
    {
        Session session(bigDb);
        SteppedSide layer = layerSteps(session);
        // The original finish is copied into the capture before the member is replaced; calling
        // layer.finish from inside would call this lambda again. The cache is read after the move
        // to the last row, when it holds the whole result.
        layer.finish = [&session, last = layer.finish, &cacheBytes] {
            last();
            cacheBytes = session.query.cacheBytesHeld();
        };
        againstObjectApi =
            steppedMedians(sizes.repetitions, kStepRows, {rawObjectSteps(rawObject), layer});
        againstRaw = steppedMedians(sizes.repetitions, kStepRows, {rawSteps(raw), layer});
    }
    report.info("raw (" + std::to_string(counted.rows) + " rows)", againstRaw[0], "s");
    report.info("raw object API", againstObjectApi[0], "s");
    report.ratio("fetch-all / raw", againstRaw[1], againstRaw[0], 1.25);
    report.ratio("fetch-all / raw object API", againstObjectApi[1], againstObjectApi[0], 1.10);

    std::uint64_t fetchesAtOpen = 0;
    std::uint64_t smallFetchesAtOpen = 0;
    Session small(smallDb);
    Session big(bigDb);
    const auto first =
        pairedMedians(sizes.repetitions * 3, timed([&] { firstScreen(small, smallFetchesAtOpen); }),
                      timed([&] { firstScreen(big, fetchesAtOpen); }));
    report.info("first-screen " + std::to_string(sizes.smallRows) + " rows", first.reference, "s");
    report.ratio("first-screen " + std::to_string(sizes.bigRows) + " / small", first.measured,
                 first.reference, 1.2);
    report.bound("rows fetched by open", static_cast<double>(fetchesAtOpen), kFirstScreenRows,
                 "rows");

    const double mib = 1024.0 * 1024.0;
    report.info("actual data", counted.dataBytes / mib, "MiB");
    // The data's own size plus 8 MiB: 100 MiB of data gives 108.
    report.bound("cache memory", cacheBytes / mib, (1.0 * counted.dataBytes + 8 * mib) / mib,
                 "MiB");
}

}  // namespace bench
