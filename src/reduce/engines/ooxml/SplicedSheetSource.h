#pragma once

#include <zip.h>

#include <QString>
#include <cstdint>
#include <optional>

#include "reduce/engines/ooxml/SheetSplice.h"

namespace ooxml {

// One worksheet as libzip is to write it: the part of the entry spliced as cut says.
struct SplicedSheet {
    const package::ZipArchive* archive = nullptr;
    std::uint64_t entry = 0;
    std::uint64_t bound = 0;
    std::optional<SheetCut> cut;
    const FormatMap* formats = nullptr;
    // Where the sheet's rows lie, as its scan found: what comes through unchanged is copied.
    const SheetSplicer::RowGroups* groups = nullptr;
    // How many merged blocks the cut keeps, and the spliced sheet's length where a splice
    // measured it (the written sheet must then come out at it). Without, libzip is told the
    // source part's length until the end: it only decides by it whether the entry needs 64-bit
    // sizes, and is given the real one at the end.
    int keptMerges = 0;
    std::optional<std::uint64_t> size;
    int level = 6;  // of deflate
};

// A data source on out that streams the spliced sheet, deflated, while libzip writes it: the
// splice runs on libzip's thread (its input inflated ahead on another) and its output is
// deflated in blocks on every core the process may use; all of that exists only from libzip
// opening the source to closing it. When the splicing fails, libzip's write fails, and why is
// left in *failure, which must outlive the source. nullptr when libzip could not make the
// source.
zip_source_t* splicedSheetSource(zip_t* out, const SplicedSheet& sheet, QString* failure);

}  // namespace ooxml
