#pragma once
// Figures of the two text boxes in the program's own window: a pasted line
// with no break opportunity, a big script, big picked values and a long
// event log.

#include <string>

#include "Report.h"

namespace bench {

// blobDb is blobDatabase's; the window is opened on it.
void textFigures(Report& report, const std::string& blobDb, int repetitions);

}  // namespace bench
