#include "LoopbackFigure.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FetchSides.h"
#include "TestServer.h"

namespace bench {

void loopbackFigure(Report& report, const std::string& bigDb, int repetitions)
{
    // The server helper finds the script through the source folder.
    ::setenv("LEKERDEZ_SOURCE_DIR", LEKERDEZ_SOURCE_DIR, 0);
    const testsupport::PrivateServer server;
    const auto& info = server.info();
    std::filesystem::copy_file(bigDb, info.dir + "/data/big.fdb");
    const auto name = info.databaseName("big.fdb");

    RawConnection raw(name, "SYSDBA", info.password);
    RawObjectConnection rawObject(name, "SYSDBA", info.password);
    Session session(name, info.password);
    const auto medians = steppedMedians(
        repetitions, kStepRows, {rawSteps(raw), rawObjectSteps(rawObject), layerSteps(session)});
    report.info("loopback raw", medians[0], "s");
    report.info("loopback raw object API", medians[1], "s");
    report.ratio("loopback fetch-all / raw", medians[2], medians[0], 1.25);
    report.ratio("loopback fetch-all / raw object API", medians[2], medians[1], 1.05);
}

}  // namespace bench
