#pragma once

#include <memory>

#include "reduce/EngineChoice.h"

// The engine both programs reduce with: every in-process engine of this build, in the order
// they are tried, with LibreOffice for what none of them takes.
std::unique_ptr<SpreadsheetEngine> makeStandardEngine(EngineChoice choice);

// The office alone, for the check at start that it can be started.
std::unique_ptr<SpreadsheetEngine> makeOfficeEngine();
