#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

#include "reduce/engines/ooxml/PackageParts.h"

namespace ooxml {

// What one pass over a worksheet part finds: where its filled and used cells end, and how far
// the parts of it that a cut rewrites reach.
struct SheetFacts {
    // Cells holding a value or formula, notes, objects anchored to cells; 0 when none.
    int lastFilledRow = 0;
    int lastFilledColumn = 0;
    // Every row and cell element of the sheet data, with or without content, and the above.
    int lastUsedRow = 0;
    // (row, last used column over rows up to it), rows ascending: the used columns of any
    // leading block of rows.
    std::vector<std::pair<int, int>> usedColumnSteps;

    // How far the rewritten pieces reach: row spans, the dimension, merged blocks.
    int lastSpanColumn = 0;
    int dimensionLastRow = 0;
    int dimensionLastColumn = 0;
    int mergeLastRow = 0;
    int mergeLastColumn = 0;
    // The column definitions (<col min max>): the first column any of them starts at and the
    // last one any reaches; 0 when there are none.
    int definedFirstColumn = 0;
    int definedLastColumn = 0;

    // The sheet data's rows in groups of consecutive ones: where their bytes lie in the part and
    // how far they reach. A group that a cut keeps whole, and whose cell formats keep their
    // numbers, is written as it is without being parsed again.
    struct RowGroup {
        std::int64_t start = 0;  // the first row's tag
        std::int64_t end = 0;    // just past the last row
        std::int32_t lastRow = 0;
        // The last column any cell or row span names; past the grid for a span written in a
        // form the cut would rewrite.
        std::int32_t lastColumn = 0;
        // The highest cell format number any row or cell names (-1: none); INT32_MAX for one
        // written in a form a renumbering would rewrite.
        std::int32_t lastFormat = -1;
    };
    std::vector<RowGroup> rowGroups;

    // The merged blocks (<mergeCell ref>), those whose reference cannot be read as an empty
    // block, as long as there are no more than a cut is quick to count through; otherwise
    // mergesRecorded is false and none are kept.
    std::vector<CellBlock> merges;
    bool mergesRecorded = true;

    // The sheet is protected (<sheetProtection sheet="1">): it is left as it is.
    bool protectedSheet = false;

    // Where the sheet names a cell format (cellXfs entry): a cell at (row, column), a row at
    // (row, 0), a column definition at (0, 0). Of the places that name one format, only those
    // that no earlier one covers are kept (an earlier row, and a column not after it): a cut
    // keeps the format exactly when it keeps one of them.
    struct FormatUse {
        std::int32_t format;
        std::int32_t row;
        std::int32_t column;
    };
    std::vector<FormatUse> formatUses;
    // Why the workbook's formats must stay as they are, as far as this sheet tells; empty when
    // nothing in it stands in the way (and when formats were not looked at).
    QString formatsLeft;

    // Marks a block as filled (and used).
    void fill(const CellBlock& block);
    // Marks a cell as used.
    void use(int row, int column);
    // The last used column among rows 1..row.
    int lastUsedColumnThrough(int row) const;
};

// Reads a worksheet part once. emptyStrings tells which shared strings are empty; with
// trackFormats the places that name cell formats are noted too. Throws
// PackageNotTaken when the sheet holds what this engine does not know (strict namespaces,
// elements it does not know), PackageDamaged when it cannot be read or breaks the format's
// own rules (rows or cells out of order or past the grid).
SheetFacts scanSheet(const package::ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                     const std::vector<bool>& emptyStrings, bool trackFormats = false);

}  // namespace ooxml
