/*
 * Repeats the fetch-all comparison through a server on the same machine. It starts a private
 * server, copies the big database into the server's data folder, and attaches the two raw loops
 * and the layer to that copy. The layer is then stepped against each raw loop in turn.
 */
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
    // Declared before the connections, so it is destroyed after them and they can still detach
    // from a running server.
    const testsupport::PrivateServer server;
    const auto& info = server.info();
    std::filesystem::copy_file(bigDb, info.dir + "/data/big.fdb");
    const auto name = info.databaseName("big.fdb");

    RawConnection raw(name, "SYSDBA", info.password);
    RawObjectConnection rawObject(name, "SYSDBA", info.password);
    Session session(name, info.password);
    const SteppedSide layer = layerSteps(session);
    const auto againstObjectApi =
        steppedMedians(repetitions, kStepRows, {rawObjectSteps(rawObject), layer});
    const auto againstRaw = steppedMedians(repetitions, kStepRows, {rawSteps(raw), layer});
    // Results come in the order of the sides: index 0 is the raw loop, index 1 the layer.
    report.info("loopback raw", againstRaw[0], "s");
    report.info("loopback raw object API", againstObjectApi[0], "s");
    report.ratio("loopback fetch-all / raw", againstRaw[1], againstRaw[0], 1.25);
    report.ratio("loopback fetch-all / raw object API", againstObjectApi[1], againstObjectApi[0],
                 1.05);
}

}  // namespace bench
