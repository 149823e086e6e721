#pragma once
// Minor page faults of a fetch of every row, each counted in a fresh
// process: in one that has fetched before, freed memory is taken again
// without a fault, which would hide what filling the cache costs.

#include <string>

#include "Report.h"

namespace bench {

// The faults of the raw object-API loop and of fetch-all, medians of
// `repetitions` child processes each.
void pageFaultFigure(Report& report, const std::string& selfPath, const std::string& bigDb,
                     int repetitions);

// The child side: attaches, then prints the minor faults of the whole
// process (every thread, the engine's too) while mode "raw-object" or
// "fetch-all" fetches every row. Returns the process exit code.
int faultsChild(const std::string& mode, const std::string& database);

}  // namespace bench
