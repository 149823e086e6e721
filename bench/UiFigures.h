#pragma once
// Figures that need the window's own widgets: the grid on a big result, and
// the program's start against a bare Qt window.

#include <string>

#include "Report.h"

namespace bench {

// The grid showing the first screen, then Ctrl+End, against the raw loop.
void gridFigure(Report& report, const std::string& bigDb, int repetitions);

// Start to shown window with the catalogue loaded, against a bare window
// that attaches to the same database; each measured in a fresh process.
void startFigure(Report& report, const std::string& selfPath, const std::string& demoDb,
                 int repetitions);

// The child side of startFigure: returns the process exit code.
int startChild(const std::string& mode, const std::string& database);

}  // namespace bench
