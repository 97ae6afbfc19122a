#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/package/PartBound.h"

// The name the engine's applications report.
inline constexpr const char* kOoxmlEngineName = "Quillmarsh OOXML engine";

struct OoxmlOptions {
    // The most any one part of a package may inflate to; more is taken for a zip bomb.
    std::uint64_t partBound = package::kDefaultPartBound;
    // The pause of wait(): nothing runs in the background that would need one.
    std::chrono::milliseconds waitDuration{0};
    // The styles part and the cell formats the sheets name stay as they are. Otherwise the
    // cell formats that nothing kept uses go, identical ones are merged, and so do the custom
    // named styles, fonts, fills, borders and number formats that nothing left uses.
    bool keepFormats = false;
};

// Office Open XML workbooks (xlsx, xlsm, xltx, xltm) read and cut in-process. Each application
// is an object of its own, as an office's would be; opening throws WorkbookNotTaken for a
// package to hand to another engine (not a zip, encrypted, strict namespaces, a structure it
// does not know) and AutomationError for a damaged one that no engine should take.
std::unique_ptr<SpreadsheetEngine> makeOoxmlEngine(OoxmlOptions options = {});
