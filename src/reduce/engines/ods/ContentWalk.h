#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

namespace package {
class ZipArchive;
}  // namespace package

namespace ods {

// What a pass over one sheet (table:table) of content.xml found. Rows and columns count from
// 1, repeats included; 0 filled rows for a sheet without a filled cell.
struct TableFacts {
    QString name;
    bool protectedSheet = false;
    std::int64_t lastFilledRow = 0;
    std::int64_t lastFilledColumn = 0;
    // How far the sheet's rows reach, and its column definitions or any row's cells.
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    // The first column with a format of its own (a default cell style), 0 for none.
    std::int64_t firstStyledColumn = 0;
};

// Where a sheet is cut: rows after lastRow and cells and columns after lastColumn go.
struct TableCut {
    std::int64_t lastRow = std::numeric_limits<std::int64_t>::max();
    std::int64_t lastColumn = std::numeric_limits<std::int64_t>::max();
    // Rows that an office fills with the columns' own formats only where a row is written: the
    // rows past the cut are then written as this many plain rows of this many plain cells.
    std::int64_t plainRows = 0;
    std::int64_t plainColumns = 0;
};

// Reads the sheets of a spreadsheet's content.xml, in their order. Filled: a value, text or
// formula, a note, or a shape over the cell (anchored to it, reaching to it, or placed on the
// sheet where its lower right corner falls in the cell); a style alone is not. Throws
// PackageDamaged for content that cannot be read.
QList<TableFacts> scanContent(const package::ZipArchive& archive, std::uint64_t index,
                              std::uint64_t bound);

// Streams content.xml to out with each sheet cut as cuts says (a sheet without an entry is not
// cut), splicing the source bytes: rows, cells, columns and their groups past the cut are left
// out, repeats and merges that cross it are shortened, and every other byte comes through as
// it is. Memory stays bounded by the read size and the largest piece of XML.
void spliceContent(const package::ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                   const std::vector<TableCut>& cuts, QIODevice& out);

}  // namespace ods
