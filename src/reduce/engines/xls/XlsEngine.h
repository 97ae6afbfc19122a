#pragma once

#include <chrono>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"

// The name the engine's applications report.
inline constexpr const char* kXlsEngineName = "Quillmarsh Excel 97-2003 engine";

struct XlsOptions {
    // The pause of wait(): nothing runs in the background that would need one.
    std::chrono::milliseconds waitDuration{0};
};

// Excel 97-2003 workbooks and templates (xls, xlt) read and cut in-process. Opening throws
// WorkbookNotTaken for a workbook to hand to another engine (no compound file, Excel 95 and
// older, encrypted) and AutomationError for a damaged one.
std::unique_ptr<SpreadsheetEngine> makeXlsEngine(XlsOptions options = {});
