#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "reduce/engines/xls/BiffRecords.h"

namespace xls {

class RecordReader;

// Where a sheet is cut: the rows and columns kept, counted from 1.
struct SheetCut {
    std::int64_t lastRow = kMaxRows;
    std::int64_t lastColumn = kMaxColumns;
};

// One substream after the globals (a worksheet, chart, macro or dialog sheet), as a pass over
// it found it. Rows and columns count from 1; 0 filled rows for a sheet without a filled cell.
struct Substream {
    std::uint16_t kind = 0;  // the BOF record's substream type
    std::int64_t start = 0;  // the BOF record's place in the stream
    std::int64_t end = 0;    // just after its EOF record
    bool dialog = false;
    bool protectedSheet = false;
    std::int64_t lastFilledRow = 0;
    std::int64_t lastFilledColumn = 0;
    // The extent of everything the sheet holds: cells, rows, column formats, merges, the
    // dimensions it states.
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    SheetCut cut;

    bool isWorksheet() const { return kind == kWorksheet && !dialog; }
    // True when the cut leaves out or shortens anything of the substream.
    bool isCut() const;
};

// A sheet as the workbook's globals list it.
struct BoundSheet {
    QString name;
    std::uint32_t streamPosition = 0;
    int substream = -1;  // the one that starts at streamPosition
};

// The shape of a BIFF8 workbook stream: the globals, the substreams after them in stream order,
// and any bytes after the last one.
struct WorkbookLayout {
    std::int64_t globalsEnd = 0;
    std::vector<BoundSheet> sheets;
    std::vector<Substream> substreams;
    std::int64_t trailingStart = 0;
};

// Reads the whole stream once. Throws PackageNotTaken for a stream this engine does not read
// (not BIFF8, encrypted) and PackageDamaged for one no engine should trust.
WorkbookLayout scanWorkbook(RecordReader& reader);

}  // namespace xls
