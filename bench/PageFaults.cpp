/*
 * Compares the minor page faults of a raw object-API fetch with those of the layer's fetch-all.
 * The parent side starts this same program once per count and reads a number from its standard
 * output; the child side does the fetch and prints that number.
 */
#include "PageFaults.h"

#include <sys/resource.h>

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "ChildRun.h"
#include "RawObjectFetch.h"
#include "Session.h"
#include "Timing.h"

namespace bench {
namespace {

long minorFaultsOf(const std::function<void()>& work)
{
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    // Only the work lies between the two readings, so faults from attaching beforehand are left
    // out.
    work();
    ::getrusage(RUSAGE_SELF, &after);
    return after.ru_minflt - before.ru_minflt;
}

double childFaults(const std::string& selfPath, const std::string& mode,
                   const std::string& database)
{
    const std::string printed = runChild(selfPath, "--faults-child", mode, database);
    try {
        // Reads the leading number and ignores the newline after it. Output that doesn't start
        // with a number throws, and is reported below with the mode's name.
        return std::stod(printed);
    } catch (const std::exception&) {
        throw std::runtime_error("page-fault child '" + mode + "' printed no count");
    }
}

}  // namespace

void pageFaultFigure(Report& report, const std::string& selfPath, const std::string& bigDb,
                     int repetitions)
{
    const auto faults = pairedMedians(
        repetitions, [&] { return childFaults(selfPath, "raw-object", bigDb); },
        [&] { return childFaults(selfPath, "fetch-all", bigDb); });
    report.info("page faults raw object API", faults.reference, "");
    report.info("page faults fetch-all", faults.measured, "");
}

int faultsChild(const std::string& mode, const std::string& database)
{
    // The application object keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "lekerdez-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    long faults = 0;
    if (mode == "raw-object") {
        RawObjectConnection raw(database);
        faults = minorFaultsOf([&] { raw.fetchAll(kSelectAll); });
    } else if (mode == "fetch-all") {
        Session session(database);
        faults = minorFaultsOf([&] {
            session.run();
            session.query.last();
        });
    } else {
        // An unknown mode prints nothing; the nonzero code makes the parent's runChild throw.
        return 2;
    }
    std::printf("%ld\n", faults);
    return 0;
}

}  // namespace bench
