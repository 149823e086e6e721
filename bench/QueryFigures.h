#pragma once
// Figures of the database layer alone: the cache against the raw loop.

#include <string>

#include "Report.h"

namespace bench {

struct Sizes {
    int bigRows;
    int smallRows;
    int repetitions;
};

// raw, fetch-all, first-screen and memory, on the given databases.
void queryFigures(Report& report, const std::string& bigDb, const std::string& smallDb,
                  const Sizes& sizes);

}  // namespace bench
