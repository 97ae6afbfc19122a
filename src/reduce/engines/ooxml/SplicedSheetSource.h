#pragma once

#include <zip.h>

#include <QString>
#include <cstdint>
#include <optional>

#include "reduce/engines/ooxml/SheetSplice.h"

namespace ooxml {

// One worksheet as libzip is to write it: the part of the entry spliced as cut says, of the
// size and kept merged blocks that measuring it found.
struct SplicedSheet {
    const package::ZipArchive* archive = nullptr;
    std::uint64_t entry = 0;
    std::uint64_t bound = 0;
    std::optional<SheetCut> cut;
    const FormatMap* formats = nullptr;
    // Where the sheet's rows lie, as its scan found: what comes through unchanged is copied.
    const SheetSplicer::RowGroups* groups = nullptr;
    // The merged blocks the cut keeps and the spliced sheet's length. Unless the length was
    // measured, it is the source part's until the end: libzip only decides by it whether the
    // entry needs 64-bit sizes, and is given the real one at the end.
    SheetSplicer::Measure measure;
    bool sizeMeasured = true;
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
