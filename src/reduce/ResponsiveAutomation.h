#pragma once

#include <memory>

#include "reduce/SpreadsheetAutomation.h"

// The engine, with every call of it and of the applications, workbooks and worksheets it gives
// made on an office thread of its own (OfficeCallThread) while the caller's event loop keeps
// turning: the windows stay alive while an office starts, works, waits and ends. The wrapped
// engine must outlive the result.
std::unique_ptr<SpreadsheetEngine> makeResponsiveEngine(SpreadsheetEngine& engine);
