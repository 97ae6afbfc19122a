#pragma once

#include <memory>

#include "reduce/EngineChoice.h"

// The engine both programs reduce with: every in-process engine of this build, in the order
// they are tried, with LibreOffice for what none of them takes, as the settings say.
std::unique_ptr<SpreadsheetEngine> makeStandardEngine(const EngineSettings& settings);

// The office alone, for the check at start that it can be started.
std::unique_ptr<SpreadsheetEngine> makeOfficeEngine();

// Removes what runs of ours that were killed left behind in the temporary folder: working
// copies and their records, and the files of their offices. Both programs do this at start,
// whichever engines the run then needs.
void removeLeftoversOfDeadRuns();
