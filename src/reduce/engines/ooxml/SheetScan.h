#pragma once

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

    // The sheet is protected (<sheetProtection sheet="1">): it is left as it is.
    bool protectedSheet = false;

    // Marks a block as filled (and used).
    void fill(const CellBlock& block);
    // Marks a cell as used.
    void use(int row, int column);
    // The last used column among rows 1..row.
    int lastUsedColumnThrough(int row) const;
};

// Reads a worksheet part once. emptyStrings tells which shared strings are empty. Throws
// PackageNotTaken when the sheet data is not laid out as this engine expects (rows or cells
// out of order, elements it does not know), PackageDamaged when it cannot be read.
SheetFacts scanSheet(const package::ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                     const std::vector<bool>& emptyStrings);

}  // namespace ooxml
