// lekerdez-bench: measures the data path against the client library's own
// fetch loop and prints one line per figure. Exits non-zero when a target
// fails. Not a test: nothing here runs under CTest.

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <string>

#include "BenchDatabase.h"
#include "LoopbackFigure.h"
#include "PageFaults.h"
#include "QueryFigures.h"
#include "TextFigures.h"
#include "UiFigures.h"

namespace {

// Runs the figures the options choose and turns the report into the exit code: 0 when all targets
// are met, 1 when one fails.
int runBenchmark(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Measures the data path of lekerdez.");
    parser.addHelpOption();
    parser.addOption({"quick", "A smaller run (200,000 rows, fewer repetitions)."});
    parser.addOption({"text", "Only the figures of the text boxes."});
    parser.addOption({"start", "Only the start figure."});
    parser.addOption({"no-server", "Without the loopback server's figure."});
    parser.addOption(
        {"data", "Folder for the cached benchmark databases.", "folder", "bench-data"});
    // For --help or an unknown option this call ends the process itself, so nothing below runs.
    parser.process(app);

    const bool quick = parser.isSet("quick");
    // In order: rows of the big database, rows of the small one, repetitions. A quick run gives
    // 200000, 1000 and 3, a full one 1000000, 1000 and 5.
    const bench::Sizes sizes{quick ? 200000 : 1000000, 1000, quick ? 3 : 5};
    const auto folder = parser.value("data").toStdString();

    bench::Report report;
    // If both --start and --text are given, --start wins: the text figures below are skipped too.
    if (parser.isSet("start")) {
        bench::startFigure(report, QCoreApplication::applicationFilePath().toStdString(),
                           bench::demoDatabase(folder), quick ? 5 : 10);
    } else if (!parser.isSet("text")) {
        const auto bigDb = bench::benchDatabase(folder, sizes.bigRows);
        const auto smallDb = bench::benchDatabase(folder, sizes.smallRows);
        bench::queryFigures(report, bigDb, smallDb, sizes);
        bench::pageFaultFigure(report, QCoreApplication::applicationFilePath().toStdString(), bigDb,
                               sizes.repetitions);
        bench::gridFigure(report, bigDb, sizes.repetitions);
        if (!parser.isSet("no-server"))
            bench::loopbackFigure(report, bigDb, sizes.repetitions);
        bench::startFigure(report, QCoreApplication::applicationFilePath().toStdString(),
                           bench::demoDatabase(folder), quick ? 5 : 10);
    }
    // Runs in the default case as well as with --text.
    if (!parser.isSet("start"))
        bench::textFigures(report, bench::blobDatabase(folder), sizes.repetitions);
    std::printf("%s\n", report.allPassed() ? "all targets met" : "some targets FAILED");
    return report.allPassed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The figures are about data, not a screen: measure off-screen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        // The child modes must be recognised before runBenchmark, because its parser does not
        // declare them and would end the process with an error. Their exit code goes straight back
        // to the parent process.
        if (argc == 4 && std::string(argv[1]) == "--start-child")
            return bench::startChild(argv[2], argv[3]);
        if (argc == 4 && std::string(argv[1]) == "--faults-child")
            return bench::faultsChild(argv[2], argv[3]);
        return runBenchmark(argc, argv);
    } catch (const std::exception& e) {
        // An exception gives 2, so a caller can tell a run that broke off from one that missed a
        // target.
        std::fprintf(stderr, "lekerdez-bench: %s\n", e.what());
        return 2;
    }
}
