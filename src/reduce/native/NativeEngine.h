#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"

// The name the native engine's applications report.
inline constexpr const char* kNativeEngineName = "Quillmarsh native engine";

struct NativeOptions {
    // The most any one part of a package may inflate to; more is taken for a zip bomb.
    std::uint64_t partBound = std::uint64_t{4} << 30;
    // The pause of wait(): nothing runs in the background that would need one.
    std::chrono::milliseconds waitDuration{0};
};

// Office Open XML workbooks (xlsx, xlsm, xltx, xltm) read and cut in-process. Each application
// is an object of its own, as an office's would be; opening throws native::PackageNotTaken
// for a package to hand to the office and native::PackageDamaged for one no engine should take.
std::unique_ptr<SpreadsheetEngine> makeNativeEngine(NativeOptions options = {});
