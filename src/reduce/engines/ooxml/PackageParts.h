#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <set>
#include <vector>

#include "reduce/package/PartBound.h"

namespace package {
class ZipArchive;
}  // namespace package

namespace ooxml {

struct Relationship {
    QString id;
    QString type;
    QString target;  // resolved to a part name, without a leading "/"
    bool external = false;
};

// The part name that a relationship target names, seen from the part sourcePart.
QString resolvePartName(const QString& sourcePart, const QString& target);

// The relationships of a part (empty when it has no relationship part).
QList<Relationship> readRelationships(const package::ZipArchive& archive, const QString& sourcePart,
                                      std::uint64_t bound);

// The content type of a part as [Content_Types].xml gives it; empty when none.
QString readContentType(const package::ZipArchive& archive, const QString& partName,
                        std::uint64_t bound);

struct SheetEntry {
    QString name;
    QString relationshipId;
};
// The sheets of xl/workbook.xml in their order. Throws PackageNotTaken for strict namespaces.
QList<SheetEntry> readWorkbookSheets(const package::ZipArchive& archive, const QString& partName,
                                     std::uint64_t bound);

// Per shared string, whether it is empty.
std::vector<bool> readEmptySharedStrings(const package::ZipArchive& archive,
                                         const QString& partName, std::uint64_t bound);

// A block of cells, 1-based and inclusive.
struct CellBlock {
    int firstRow, firstColumn, lastRow, lastColumn;
};

// The cells of a notes part's notes.
QList<CellBlock> readNoteCells(const package::ZipArchive& archive, const QString& partName,
                               std::uint64_t bound);
// The cells that the cell-anchored objects of a drawing part cover.
QList<CellBlock> readDrawingCells(const package::ZipArchive& archive, const QString& partName,
                                  std::uint64_t bound);

// The named cell styles a table part names: the header row, data and totals row cell styles of
// the table and of its columns.
QSet<QString> readTableCellStyles(const package::ZipArchive& archive, const QString& partName,
                                  std::uint64_t bound);
// The number formats a part names by id (numFmtId), as pivot tables and their caches do.
std::set<std::uint32_t> readNumberFormatIds(const package::ZipArchive& archive,
                                            const QString& partName, std::uint64_t bound);

// What is wrong with a cell reference, if anything.
enum class ReferenceFault { None, NotAReference, PastLastRow, PastLastColumn };
// "B12" -> column 2, row 12; otherwise why it is not a cell reference within the sheet limits.
ReferenceFault readCellReference(const char* ref, int& column, int& row,
                                 const char** end = nullptr);
// As readCellReference, true when there is no fault.
bool parseCellReference(const char* ref, int& column, int& row, const char** end = nullptr);
// "A1:C3" or "B2"; false when not a reference.
bool parseBlock(const char* ref, CellBlock& block);
QByteArray cellReference(int column, int row);

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

}  // namespace ooxml
