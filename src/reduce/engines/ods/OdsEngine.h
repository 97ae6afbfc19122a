#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/package/PartBound.h"

// The name the engine's applications report.
inline constexpr const char* kOdsEngineName = "Quillmarsh OpenDocument engine";

struct OdsOptions {
    // The most any one part of a package may inflate to; more is taken for a zip bomb.
    std::uint64_t partBound = package::kDefaultPartBound;
    // The pause of wait(): nothing runs in the background that would need one.
    std::chrono::milliseconds waitDuration{0};
};

// OpenDocument spreadsheets and templates (ods, ots) read and cut in-process. Opening throws
// WorkbookNotTaken for a package to hand to another engine (not a zip, another kind of
// document, encrypted) and AutomationError for a damaged or signed one that no engine should
// change.
std::unique_ptr<SpreadsheetEngine> makeOdsEngine(OdsOptions options = {});
