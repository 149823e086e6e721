#pragma once
// The fetch over a loopback server: the same table through a private server
// that the benchmark starts, against both raw loops over the same server.

#include <string>

#include "Report.h"

namespace bench {

// Starts a server through the test suite's script, gives it a copy of bigDb
// and measures fetch-all there; the server is stopped before returning.
void loopbackFigure(Report& report, const std::string& bigDb, int repetitions);

}  // namespace bench
