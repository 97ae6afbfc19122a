/*
 * Walks a spreadsheet document's content part with a streaming XML parser, in one of two modes.
 * Scanning (no output) gathers for each sheet its name, protection, extent, first styled column
 * and last filled row and column, counting cells with values, formulas or content and the cells
 * that placed shapes reach, measured with the column and row sizes from the styles read before the
 * body. Splicing copies the part's bytes to out unchanged except past each sheet's cut: rows and
 * columns beyond it are dropped, repeat and span counts that cross it are rewritten, and plain
 * rows may go in once. Input is held from heldStart_ until written or skipped, every position
 * being an offset in the part. Rows dropped directly in a sheet are passed over by a raw scan of
 * the tags, after which a fresh parser is fed the sheet's ancestor tags and goes on.
 */
#include "reduce/engines/ods/ContentWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/ods/OdsNames.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/PartBound.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/XmlTag.h"
#include "reduce/package/ZipArchive.h"

namespace ods {

using package::attribute;
using package::EntryReader;
using package::isName;
using package::isXmlSpace;
using package::PackageDamaged;
using package::XmlHandler;
using package::XmlParser;
using package::ZipArchive;

namespace {

// Bytes read from the entry per step; also the slack above one tag that kSkipHoldBound allows
// while skipping.
constexpr std::size_t kReadSize = 1 << 16;
// Output gathers in out_buffer_ until it holds this many bytes (256 KiB), then goes to the device
// in one write.
constexpr std::size_t kFlushSize = 1 << 18;
// Far beyond any grid: larger repeats are held to it, so that no sum can overflow.
constexpr std::int64_t kMaxCount = std::int64_t{1} << 40;
// Groups of rows or columns nest a few levels deep at most.
constexpr std::size_t kMaxStructureDepth = 1000;
// The most that skipping holds at once: one tag and a piece of input; a longer tag the parser
// would refuse anyway.
constexpr std::size_t kSkipHoldBound = package::kTokenBound + kReadSize;

constexpr const char* kRowsRepeated =
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0 number-rows-repeated";
constexpr const char* kColumnsRepeated =
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0 number-columns-repeated";
constexpr const char* kColumnsSpanned =
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0 number-columns-spanned";
constexpr const char* kRowsSpanned =
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0 number-rows-spanned";
constexpr const char* kTableName = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 name";
constexpr const char* kProtected = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 protected";
constexpr const char* kFormula = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 formula";
constexpr const char* kEndCell = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 end-cell-address";
constexpr const char* kValueType = "urn:oasis:names:tc:opendocument:xmlns:office:1.0 value-type";
constexpr const char* kStyleName = "urn:oasis:names:tc:opendocument:xmlns:table:1.0 style-name";
constexpr const char* kDefaultCellStyle =
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0 default-cell-style-name";
constexpr const char* kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr const char* kStyleOwnName = "urn:oasis:names:tc:opendocument:xmlns:style:1.0 name";
constexpr const char* kColumnWidth = "urn:oasis:names:tc:opendocument:xmlns:style:1.0 column-width";
constexpr const char* kRowHeight = "urn:oasis:names:tc:opendocument:xmlns:style:1.0 row-height";
constexpr const char* kSvgX = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 x";
constexpr const char* kSvgY = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 y";
constexpr const char* kSvgWidth = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 width";
constexpr const char* kSvgHeight =
    "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 height";
constexpr const char* kSvgX2 = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 x2";
constexpr const char* kSvgY2 = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0 y2";

// An office's sizes of a column and a row that no style sizes, in points.
constexpr double kDefaultColumnWidth = 64.0;
constexpr double kDefaultRowHeight = 12.8;
// Sizes are read from a few hundred styles at most; past this many, the default is taken.
constexpr std::size_t kMaxSizedStyles = 100000;

// What an open element inside a sheet, outside rows and cells, is; kinds_ keeps these so that a
// child knows whether rows, columns or shapes may stand under its parent.
enum class Kind : unsigned char { Table, RowContainer, ColumnContainer, Row, Shapes, Other };

// Expanded names read "namespace local"; the namespace must be followed by that space, so a longer
// namespace that begins the same way does not match.
bool inNamespace(const char* expanded, const char* ns) {
    const std::size_t n = std::strlen(ns);
    return std::strncmp(expanded, ns, n) == 0 && expanded[n] == ' ';
}

// True when name is a table-namespace element with any of the given local names.
bool isTableElement(const char* name, std::initializer_list<const char*> locals) {
    for (const char* local : locals) {
        if (isName(name, kTableNs, local)) return true;
    }
    return false;
}

// The cell that an address such as "Sheet1.D5", "'My sheet'.$D$5" or ".D5" names.
std::optional<std::pair<std::int64_t, std::int64_t>> cellOfAddress(const char* address) {
    // The part after the last dot is read: "'My sheet'.$D$5" gives "$D$5", column D = 4 and row 5,
    // returned as (5, 4); "AA1" gives column 1*26+1 = 27. Lowercase letters, a missing column or
    // row, or anything left over give nullopt, and both loops stop at kMaxCount, so an overlong
    // address gives nullopt rather than an overflow.
    const char* dot = std::strrchr(address, '.');
    const char* p = dot ? dot + 1 : address;
    if (*p == '$') ++p;
    std::int64_t column = 0;
    while (*p >= 'A' && *p <= 'Z' && column < kMaxCount) column = column * 26 + (*p++ - 'A' + 1);
    if (*p == '$') ++p;
    std::int64_t row = 0;
    while (*p >= '0' && *p <= '9' && row < kMaxCount) row = row * 10 + (*p++ - '0');
    if (*p != '\0' || column == 0 || row == 0) return std::nullopt;
    return std::make_pair(row, column);
}

// A length such as "0.889in" or "2.258cm" in points; nullopt for none or an unknown unit.
std::optional<double> points(const char* text) {
    // "0.889in" gives 64.008 and "2.258cm" gives 2.258*72/2.54, about 64.0; the unit must follow
    // the number directly and alone, so "12 pt" gives nullopt.
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || !std::isfinite(value)) return std::nullopt;
    const std::string unit(end);
    if (unit == "in") return value * 72.0;
    if (unit == "cm") return value * 72.0 / 2.54;
    if (unit == "mm") return value * 72.0 / 25.4;
    if (unit == "pt") return value;
    if (unit == "pc") return value * 12.0;
    if (unit == "px") return value * 0.75;
    return std::nullopt;
}

// How many items of the given size, laid one after another from edge on, it takes to reach
// position; 0 when position lies at or before edge.
std::int64_t itemsToReach(double edge, double size, double position) {
    // For edge 25.6, size 12.8 and position 60: ceil(34.4/12.8) = 3, the third item covering 51.2
    // to 64. The count is held to kMaxCount, and a size of zero or less reaches nothing.
    if (position <= edge || size <= 0) return 0;
    return std::int64_t(std::min(std::ceil((position - edge) / size), double(kMaxCount)));
}

// The prefix a start tag binds to a namespace, if it declares one.
std::optional<QByteArray> prefixDeclared(const QByteArray& tag, const char* ns) {
    // Looks for the quoted namespace after "=", then the nearest "xmlns:" before it: for
    // xmlns:table="urn:...table:1.0" the text between is "table".
    const QByteArray value = QByteArray("=\"") + ns + '"';
    const int at = tag.indexOf(value);
    if (at < 0) return std::nullopt;
    const int start = tag.lastIndexOf("xmlns:", at);
    if (start < 0) return std::nullopt;
    return tag.mid(start + 6, at - start - 6).trimmed();
}

// The parser calls back into startElement, endElement, characters and otherMarkup as it is fed;
// scanContent and spliceContent each build one walk, call run once and, for a scan, read facts.
class ContentWalk : private XmlHandler {
  public:
    // The parser is made with this walk as its handler; a scan passes neither cuts nor out.
    ContentWalk(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                const std::vector<TableCut>* cuts, QIODevice* out)
        : reader_(archive, index, bound),
          partName_(QString::fromUtf8(archive.rawName(index))),
          parser_(std::make_unique<XmlParser>(static_cast<XmlHandler&>(*this), partName_, true)),
          cuts_(cuts),
          out_(out) {
        input_.resize(kReadSize);
    }

    // One entry per sheet in document order; when splicing, the n-th sheet takes the n-th cut.
    QList<TableFacts> facts;

    // Reads the part in pieces until the reader gives nothing more; while skipping_ is set,
    // skipAhead takes over the reading until parsing can resume.
    void run() {
        for (;;) {
            if (skipping_) {
                skipAhead();
                continue;
            }
            const std::size_t n = reader_.read(input_.data(), input_.size());
            // Splicing builds the output by copying spans of the input, so every byte read is held
            // until it is written or skipped; a scan holds nothing.
            if (out_) held_.append(input_.data(), n);
            // A piece of zero bytes tells the parser the input is over.
            parser_->feed(input_.data(), n, n == 0);
            // An abort comes only from dropRowLevel; the bytes after the dropped row are then
            // scanned by skipAhead rather than parsed.
            if (parser_->aborted()) {
                skipping_ = true;
                continue;
            }
            if (!out_) {
                if (n == 0) break;
                continue;
            }
            if (n == 0) {
                // At the end whatever is held past copied_ is written, and the buffer goes out.
                emitTo(heldStart_ + std::int64_t(held_.size()));
                flush();
                break;
            }
            // Mid-stream only the settled bytes are written, and the rest stays held.
            writeParsed();
        }
        // Checked after the whole part is read, so a part without a spreadsheet body fails both
        // modes.
        if (!sawSpreadsheet_) {
            throw PackageDamaged(
                QStringLiteral("The part %1 holds no spreadsheet.").arg(partName_));
        }
    }

  private:
    void startElement(const char* name, const char** attributes) override {
        // at is the tag's offset in the part and length its bytes; rawTag reads the tag back from
        // held_ by these two.
        const std::int64_t at = position();
        const int length = XML_GetCurrentByteCount(parser_->raw());
        const int depth = ++depth_;
        lastStartEnd_ = at + length;
        if (synthetic_) {
            return;  // the sheet's ancestors reopened after a skip
        }
        // Before the body every open element's tag is kept by depth, and inside it only down to a
        // sheet's own tag, so ancestorTags_ then holds the tags enclosing a sheet's rows for
        // resumeAt; resizing to depth drops the tags of closed siblings.
        if (out_ && (spreadsheetDepth_ < 0 || depth <= spreadsheetDepth_ + 1)) {
            // The tags that open a sheet, with their namespace declarations, for a resume.
            ancestorTags_.resize(std::size_t(depth));
            ancestorTags_[std::size_t(depth - 1)] = rawTag(at, length);
        }
        // Descendants of a dropped element are not looked at and get no kinds_ entry; endElement
        // passes over them likewise.
        if (!dropping_) {
            structure(name, attributes, depth, at, length);
        }
        lastEventEnd_ = lastStartEnd_;
    }

    // Decides from the walk's state what an element is: something before the body, a sheet
    // directly in the body, a cell's content, a row's cell, or a row, column or shape element
    // whose parent kind allows it there.
    void structure(const char* name, const char** attributes, int depth, std::int64_t at,
                   int length) {
        if (spreadsheetDepth_ < 0) {
            // Namespace prefixes are taken from the tags before the body only when splicing, and
            // the sizes from the styles only when scanning.
            if (out_) notePrefix(at, length);
            if (!out_) noteSizes(name, attributes);
            // After the body ends spreadsheetDepth_ is -2, which comes back here, but
            // sawSpreadsheet_ keeps a second body from starting.
            if (isName(name, kOfficeNs, "spreadsheet") && !sawSpreadsheet_) {
                spreadsheetDepth_ = depth;
                sawSpreadsheet_ = true;
            }
            return;
        }
        if (tableDepth_ < 0) {
            // Only tables directly in the body are sheets; the body's other children leave the
            // state as it is.
            if (depth == spreadsheetDepth_ + 1 && isName(name, kTableNs, "table")) {
                startTable(attributes, at, length, depth);
            }
            return;
        }
        if (cellDepth_ >= 0) {
            cellContent(name, attributes);
            return;
        }
        if (rowDepth_ >= 0) {
            // Only a row's direct cells are counted or cut; other children of a row are left
            // alone.
            if (depth == rowDepth_ + 1 &&
                isTableElement(name, {"table-cell", "covered-table-cell"})) {
                startCell(attributes, at, length, depth);
            }
            return;
        }
        const Kind parent = kinds_.back();
        Kind kind = Kind::Other;
        bool drop = false;
        // Rows and row groups stand in the sheet or a row group, columns in the sheet or a column
        // group.
        const bool rowLevel = parent == Kind::Table || parent == Kind::RowContainer;
        const bool columnLevel = parent == Kind::Table || parent == Kind::ColumnContainer;
        if (rowLevel && isName(name, kTableNs, "table-row")) {
            kind = Kind::Row;
            startRow(attributes, at, length, depth);
        } else if (rowLevel &&
                   isTableElement(name, {"table-row-group", "table-header-rows", "table-rows"})) {
            kind = Kind::RowContainer;
            // A row group goes whole when the next row it would hold is past the cut: with lastRow
            // 10 and rowCursor_ 10, 11 > 10. A page break between rows goes by the same test.
            drop = rowCursor_ + 1 > cut_.lastRow;
        } else if (rowLevel && isName(name, kTextNs, "soft-page-break")) {
            drop = rowCursor_ + 1 > cut_.lastRow;
        } else if (columnLevel && isName(name, kTableNs, "table-column")) {
            startColumn(attributes, at, length);
        } else if (columnLevel && isTableElement(name, {"table-column-group",
                                                        "table-header-columns", "table-columns"})) {
            kind = Kind::ColumnContainer;
            drop = columnCursor_ + 1 > cut_.lastColumn;
        } else if (parent == Kind::Table && isName(name, kTableNs, "shapes")) {
            kind = Kind::Shapes;
        } else if (parent == Kind::Shapes) {
            // A shape placed on the sheet: the cell it ends over counts as filled.
            kind = Kind::Shapes;
            // A shape anchored to cells names its end cell; a freely placed one gives coordinates,
            // which are measured against the summed column widths and row heights as those are met
            // and again at the sheet's end.
            if (const char* end = attribute(attributes, kEndCell)) {
                fillAddress(end);
            } else {
                noteShapeExtent(attributes);
            }
        }
        // Checked before the push, so kinds_ never holds more than kMaxStructureDepth entries.
        if (kinds_.size() >= kMaxStructureDepth) {
            throw PackageDamaged(QStringLiteral("The sheet \"%1\" nests its rows or columns too "
                                                "deep.")
                                     .arg(table().name));
        }
        kinds_.push_back(kind);
        // Drops happen only when splicing: a column group is parsed through to its end tag and
        // left out, while a row group or page break goes through dropRowLevel, which may skip raw
        // if it lies directly in the sheet.
        if (drop && out_) {
            if (kind == Kind::ColumnContainer) {
                beginDrop(at);
            } else {
                dropRowLevel(at, length, parent == Kind::Table);
            }
        }
    }

    // Starts a sheet: a new facts entry, and every cursor, edge and plain-row flag of the sheet
    // before is reset.
    void startTable(const char** attributes, std::int64_t at, int length, int depth) {
        tableDepth_ = depth;
        facts.append(TableFacts());
        TableFacts& t = facts.back();
        t.name = QString::fromUtf8(attribute(attributes, kTableName));
        const char* locked = attribute(attributes, kProtected);
        t.protectedSheet = locked && std::strcmp(locked, "true") == 0;
        cut_ = TableCut();
        plainWritten_ = false;
        plainAfterDepth_ = -1;
        shapeRight_ = 0;
        shapeBottom_ = 0;
        columnEdge_ = 0;
        rowEdge_ = 0;
        // A protected sheet, or one past the end of cuts, keeps the default-constructed TableCut.
        if (cuts_ && std::size_t(facts.size()) <= cuts_->size() && !t.protectedSheet) {
            cut_ = (*cuts_)[std::size_t(facts.size() - 1)];
        }
        rowCursor_ = 0;
        columnCursor_ = 0;
        kinds_.assign(1, Kind::Table);
        // A sheet's tag may declare the prefixes itself.
        if (out_) notePrefix(at, length);
    }

    void startRow(const char** attributes, std::int64_t at, int length, int depth) {
        // Rows are numbered from 1: with rowCursor_ 7 and a repeat of 5 this element covers rows 8
        // to 12 and leaves the cursor at 12, held to kMaxCount.
        const std::int64_t first = rowCursor_ + 1;
        const std::int64_t repeat = count(attributes, kRowsRepeated);
        rowStart_ = first;
        rowRepeat_ = repeat;
        rowCursor_ = std::min(rowCursor_ + repeat, kMaxCount);
        rowDepth_ = depth;
        cellCursor_ = 0;
        TableFacts& t = table();
        t.rows = std::max(t.rows, rowCursor_);
        if (!out_) {
            // With rowEdge_ 25.6, height 12.8, first 3, a repeat of 5 and a shape reaching down to
            // 60, reach is 3 and row 5 is filled; a shape ending above or below this run of rows
            // fills nothing here.
            const double height = sizeOf(rowHeights_, attributes, kDefaultRowHeight);
            const std::int64_t reach = itemsToReach(rowEdge_, height, shapeBottom_);
            if (reach > 0 && reach <= repeat) fillCell(first + reach - 1, 0);
            rowEdge_ += height * double(repeat);
            return;
        }
        // With lastRow 10, a row starting at 11 is dropped, and one at 8 repeated 5 times is cut
        // to a repeat of 3, its end then followed by the plain rows.
        if (first > cut_.lastRow) {
            // A kinds_ of size 1 means the sheet alone is open above this row, so what follows it
            // may be skipped raw.
            dropRowLevel(at, length, kinds_.size() == 1);
        } else if (first + repeat - 1 > cut_.lastRow) {
            QByteArray tag = rawTag(at, length);
            tag = rewritten(tag, "number-rows-repeated", cut_.lastRow - first + 1);
            replaceTag(at, length, tag);
            plainAfterDepth_ = depth;  // the last row kept: plain rows follow it
        }
    }

    void startColumn(const char** attributes, std::int64_t at, int length) {
        const std::int64_t first = columnCursor_ + 1;
        const std::int64_t repeat = count(attributes, kColumnsRepeated);
        columnCursor_ = std::min(columnCursor_ + repeat, kMaxCount);
        TableFacts& t = table();
        t.columns = std::max(t.columns, columnCursor_);
        if (!out_) {
            // The first column whose default cell style is not "Default" is kept; 0 means none was
            // seen yet.
            const char* own = attribute(attributes, kDefaultCellStyle);
            if (own && std::strcmp(own, "Default") != 0 && t.firstStyledColumn == 0) {
                t.firstStyledColumn = first;
            }
            const double width = sizeOf(columnWidths_, attributes, kDefaultColumnWidth);
            // Measured as for rows, with the column widths and shapeRight_.
            const std::int64_t reach = itemsToReach(columnEdge_, width, shapeRight_);
            if (reach > 0 && reach <= repeat) fillCell(0, first + reach - 1);
            columnEdge_ += width * double(repeat);
            return;
        }
        // A column run past the cut is parsed through and left out; one that crosses it has its
        // repeat clipped, as for rows.
        if (first > cut_.lastColumn) {
            beginDrop(at);
        } else if (first + repeat - 1 > cut_.lastColumn) {
            replaceTag(at, length,
                       rewritten(rawTag(at, length), "number-columns-repeated",
                                 cut_.lastColumn - first + 1));
        }
    }

    void startCell(const char** attributes, std::int64_t at, int length, int depth) {
        const std::int64_t first = cellCursor_ + 1;
        const std::int64_t repeat = count(attributes, kColumnsRepeated);
        cellCursor_ = std::min(cellCursor_ + repeat, kMaxCount);
        cellDepth_ = depth;
        cellStart_ = first;
        cellRepeat_ = repeat;
        // A value type or a formula fills the cell; content and text can still fill it later.
        cellFilled_ = attribute(attributes, kValueType) || attribute(attributes, kFormula);
        TableFacts& t = table();
        t.columns = std::max(t.columns, cellCursor_);
        if (!out_) return;
        // A cell starting past the cut goes with all its content; one crossing it keeps only the
        // columns inside.
        if (first > cut_.lastColumn) {
            beginDrop(at);
            return;
        }
        QByteArray tag = rawTag(at, length);
        bool changed = false;
        if (first + repeat - 1 > cut_.lastColumn) {
            tag = rewritten(tag, "number-columns-repeated", cut_.lastColumn - first + 1);
            changed = true;
        }
        // A merged block that crosses the cut keeps its part inside.
        if (attribute(attributes, kColumnsSpanned)) {
            const std::int64_t span = count(attributes, kColumnsSpanned);
            // A cell at column 9 spanning 4 with lastColumn 10 keeps a span of 2; a row span is
            // measured from rowStart_, the first row of the row element holding the cell.
            if (first + span - 1 > cut_.lastColumn) {
                tag = rewritten(tag, "number-columns-spanned", cut_.lastColumn - first + 1);
                changed = true;
            }
        }
        if (attribute(attributes, kRowsSpanned)) {
            const std::int64_t span = count(attributes, kRowsSpanned);
            if (rowStart_ + span - 1 > cut_.lastRow) {
                tag = rewritten(tag, "number-rows-spanned", cut_.lastRow - rowStart_ + 1);
                changed = true;
            }
        }
        // All changes go into one replacement tag, so the original is written at most once.
        if (changed) replaceTag(at, length, tag);
    }

    void cellContent(const char* name, const char** attributes) {
        // Annotations, drawings and explicit spaces, tabs or line breaks fill a cell even without
        // text; characters() fills it for any text that is not space.
        if (isName(name, kOfficeNs, "annotation") || inNamespace(name, kDrawNs) ||
            inNamespace(name, kDr3dNs) || isName(name, kTextNs, "s") ||
            isName(name, kTextNs, "tab") || isName(name, kTextNs, "line-break")) {
            cellFilled_ = true;
        }
        // A shape in a cell that is anchored to an end cell fills that cell.
        if (const char* end = attribute(attributes, kEndCell)) fillAddress(end);
    }

    // Sizes of columns and rows that the automatic styles give.
    void noteSizes(const char* name, const char** attributes) {
        // The last style:style seen names the properties that follow; each map takes at most
        // kMaxSizedStyles entries.
        if (isName(name, kStyleNs, "style")) {
            const char* own = attribute(attributes, kStyleOwnName);
            styleName_ = own ? own : "";
            return;
        }
        const bool column = isName(name, kStyleNs, "table-column-properties");
        const bool row = isName(name, kStyleNs, "table-row-properties");
        if (!column && !row) return;
        auto& sizes = column ? columnWidths_ : rowHeights_;
        const auto size = points(attribute(attributes, column ? kColumnWidth : kRowHeight));
        // A size that is missing, has an unknown unit, or is zero or less is not kept, so sizeOf
        // falls back to the default.
        if (size && *size > 0 && sizes.size() < kMaxSizedStyles) sizes[styleName_] = *size;
    }

    // A row's or column's size by its style-name; with no style, or one that sets no size, the
    // default.
    static double sizeOf(const std::unordered_map<std::string, double>& sizes,
                         const char** attributes, double fallback) {
        const char* style = attribute(attributes, kStyleName);
        if (!style) return fallback;
        const auto found = sizes.find(style);
        return found == sizes.end() ? fallback : found->second;
    }

    // Keeps the right and bottom edges, in points, that the sheet's shapes reach: x+width and
    // y+height for boxes, x2 and y2 for lines, the largest of each over the sheet.
    void noteShapeExtent(const char** attributes) {
        const auto x = points(attribute(attributes, kSvgX));
        const auto y = points(attribute(attributes, kSvgY));
        const auto width = points(attribute(attributes, kSvgWidth));
        const auto height = points(attribute(attributes, kSvgHeight));
        if (x && width) shapeRight_ = std::max(shapeRight_, *x + *width);
        if (y && height) shapeBottom_ = std::max(shapeBottom_, *y + *height);
        if (const auto x2 = points(attribute(attributes, kSvgX2))) {
            shapeRight_ = std::max(shapeRight_, *x2);
        }
        if (const auto y2 = points(attribute(attributes, kSvgY2))) {
            shapeBottom_ = std::max(shapeBottom_, *y2);
        }
    }

    // A filled row or column; 0 leaves that side as it is.
    void fillCell(std::int64_t row, std::int64_t column) {
        // Only raises the marks, so a 0 on one side never lowers it.
        TableFacts& t = table();
        t.lastFilledRow = std::max(t.lastFilledRow, row);
        t.lastFilledColumn = std::max(t.lastFilledColumn, column);
    }

    // Rows past the cut go; where the columns have formats of their own, plain rows take their
    // place, once, so that those formats still reach down the sheet.
    //
    // Everything after it in the sheet's rows goes too: where it lies directly in the sheet,
    // rather than parse those rows, the bytes are skipped up to the first tag that is not a
    // row's, and parsing goes on there.
    void dropRowLevel(std::int64_t at, int length, bool inSheet) {
        // The plain rows go in before the first dropped row-level element, once per sheet, and
        // only when the cut asks for some.
        if (!plainWritten_ && cut_.plainRows > 0) {
            emitTo(at);
            putPlainRows();
        }
        beginDrop(at);
        if (inSheet) {
            skipFrom_ = at + length;
            // skipDepth_ counts the elements open below the sheet at the scan's start: 1 while the
            // dropped element's own end tag is still ahead, 0 for a self-closing one.
            skipDepth_ = rawTag(at, length).endsWith("/>") ? 0 : 1;
            // The parser stops for the rest of its input; run then hands over to skipAhead.
            parser_->abort();
        }
    }

    // Scans the bytes after a dropped row for where the sheet's rows end, keeping track of
    // depth by the tags alone, and resumes parsing there with a fresh parser that is told the
    // sheet and its ancestors are open.
    void skipAhead() {
        // The row-level names are written with the prefixes the part declared, so they compare as
        // raw text.
        const QByteArray rowTags[] = {
            tablePrefix_ + ":table-row", tablePrefix_ + ":table-row-group",
            tablePrefix_ + ":table-header-rows", tablePrefix_ + ":table-rows",
            textPrefix_ + ":soft-page-break"};
        std::int64_t p = skipFrom_;
        for (;;) {
            const std::int64_t end = heldStart_ + std::int64_t(held_.size());
            std::optional<std::int64_t> resume;
            std::int64_t next = p;
            while (next < end) {
                // base lets part offsets index held_ directly: base[p] is the byte at offset p,
                // valid from heldStart_ up to end.
                const char* base = held_.data() - heldStart_;
                const void* lt = std::memchr(base + next, '<', std::size_t(end - next));
                if (!lt) {
                    next = end;
                    break;
                }
                const std::int64_t tag = static_cast<const char*>(lt) - base;
                const std::optional<std::int64_t> after = markupEnd(tag, end);
                if (!after) {
                    next = tag;  // unfinished: wait for more
                    break;
                }
                const char second = base[tag + 1];
                // An end tag with no open element left closes the sheet itself, and parsing
                // resumes there.
                if (second == '/') {
                    if (--skipDepth_ < 0) {
                        resume = tag;  // the end of the sheet
                        break;
                    }
                } else if (second != '!' && second != '?') {
                    const bool empty = base[*after - 2] == '/';
                    // At depth 0 a start tag that is neither a row, a row group nor a page break
                    // is the first thing after the rows; row-level elements are passed over with
                    // all their content.
                    if (skipDepth_ == 0) {
                        const QByteArray name = tagName(tag, *after);
                        if (std::find(std::begin(rowTags), std::end(rowTags), name) ==
                            std::end(rowTags)) {
                            resume = tag;  // the first of what follows the rows
                            break;
                        }
                    }
                    if (!empty) ++skipDepth_;
                }
                next = *after;
            }
            if (resume) {
                resumeAt(*resume);
                return;
            }
            // Keep only what may still be needed: an unfinished tag.
            if (next > heldStart_) {
                held_.erase(0, std::size_t(next - heldStart_));
                heldStart_ = next;
            }
            p = next;
            const std::size_t n = reader_.read(input_.data(), input_.size());
            // Running out of input inside a sheet's rows means the part is cut short.
            if (n == 0) {
                throw PackageDamaged(
                    QStringLiteral("The part %1 ends inside a sheet.").arg(partName_));
            }
            // Checked before appending: held_ then holds at most an unfinished tag and one piece
            // of input.
            if (held_.size() > kSkipHoldBound) {
                throw PackageDamaged(
                    QStringLiteral("The part %1 holds a tag too large to read.").arg(partName_));
            }
            held_.append(input_.data(), n);
        }
    }

    // Where the markup starting at from ends (one past its last byte), or nullopt when the held
    // bytes end first. Quoted attribute values may hold ">".
    std::optional<std::int64_t> markupEnd(std::int64_t from, std::int64_t end) const {
        const char* base = held_.data() - heldStart_;
        auto find = [&](const char* token) -> std::optional<std::int64_t> {
            const std::size_t n = std::strlen(token);
            for (std::int64_t i = from; i + std::int64_t(n) <= end; ++i) {
                if (std::memcmp(base + i, token, n) == 0) return i + std::int64_t(n);
            }
            return std::nullopt;
        };
        // Nine bytes are needed before any test so that comparing with "<![CDATA[" stays inside
        // the held bytes; a shorter tail waits for more input.
        if (end - from < 9) return std::nullopt;
        if (std::memcmp(base + from, "<!--", 4) == 0) return find("-->");
        if (std::memcmp(base + from, "<![CDATA[", 9) == 0) return find("]]>");
        if (base[from + 1] == '?') return find("?>");
        char quote = 0;
        // A ">" inside a quoted value does not end the tag.
        for (std::int64_t i = from + 1; i < end; ++i) {
            const char c = base[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return std::nullopt;
    }

    // For "<table:table-row table:style-name=...>" this gives "table:table-row".
    QByteArray tagName(std::int64_t from, std::int64_t to) const {
        const char* base = held_.data() - heldStart_;
        std::int64_t i = from + 1;
        while (i < to && !isXmlSpace(base[i]) && base[i] != '>' && base[i] != '/') ++i;
        return QByteArray(base + from + 1, int(i - from - 1));
    }

    // The bytes between the drop's start and resume are never written, since copied_ jumps to
    // resume; kinds_ holds only the sheet, because the resume lies directly in it.
    void resumeAt(std::int64_t resume) {
        held_.erase(0, std::size_t(resume - heldStart_));
        heldStart_ = resume;
        copied_ = resume;
        dropping_ = false;
        skipping_ = false;
        kinds_.assign(1, Kind::Table);
        rowDepth_ = -1;
        cellDepth_ = -1;
        plainAfterDepth_ = -1;
        parser_ = std::make_unique<XmlParser>(static_cast<XmlHandler&>(*this), partName_, true);
        QByteArray prefix;
        for (int d = 0; d < tableDepth_; ++d) prefix += ancestorTags_[std::size_t(d)];
        // base_ is chosen so that, after the prefix, the new parser's byte index plus base_ is
        // again an offset in the part, starting with resume.
        base_ = resume - prefix.size();
        depth_ = 0;
        // The prefix's tags lie before heldStart_, so startElement must not read them from held_,
        // nor start a sheet anew; it only counts their depth.
        synthetic_ = true;
        parser_->feed(prefix.constData(), std::size_t(prefix.size()), false);
        synthetic_ = false;
        lastEventEnd_ = resume;
        lastStartEnd_ = resume;
        const std::string rest = held_;
        parser_->feed(rest.data(), rest.size(), false);
        // The new parser may abort again, and skipping then starts over.
        if (parser_->aborted()) {
            skipping_ = true;
            return;
        }
        writeParsed();
    }

    // After a piece is parsed: writes what is settled and lets go of the bytes no longer needed.
    void writeParsed() {
        // Bytes up to the end of the last complete event are settled; those after it may belong to
        // a tag not yet reported, which may still be replaced or dropped and must stay held for
        // rawTag.
        if (!dropping_) emitTo(lastEventEnd_);
        // While dropping nothing before lastEventEnd_ will be written, so it is let go; otherwise
        // all before copied_ is written already.
        const std::int64_t keepFrom = dropping_ ? lastEventEnd_ : copied_;
        if (keepFrom > heldStart_) {
            held_.erase(0, std::size_t(keepFrom - heldStart_));
            heldStart_ = keepFrom;
        }
    }

    // With prefix "table", plainRows 3 and plainColumns 2 this writes a table-row with
    // number-rows-repeated="3" holding one empty table-cell with number-columns-repeated="2"; a
    // count of 1 writes no attribute.
    void putPlainRows() {
        plainWritten_ = true;
        const QByteArray p = tablePrefix_;
        QByteArray rows = "<" + p + ":table-row";
        if (cut_.plainRows > 1) {
            rows +=
                " " + p + ":number-rows-repeated=\"" + QByteArray::number(cut_.plainRows) + "\"";
        }
        rows += "><" + p + ":table-cell";
        if (cut_.plainColumns > 1) {
            rows += " " + p + ":number-columns-repeated=\"" +
                    QByteArray::number(cut_.plainColumns) + "\"";
        }
        rows += "/></" + p + ":table-row>";
        put(rows.constData(), std::size_t(rows.size()));
    }

    void fillAddress(const char* address) {
        if (const auto cell = cellOfAddress(address)) fillCell(cell->first, cell->second);
    }

    void endElement(const char*) override {
        const int length = XML_GetCurrentByteCount(parser_->raw());
        // When the event covers no bytes of its own, as a self-closing tag's end does, the element
        // ends where its start tag ended.
        const std::int64_t end = length > 0 ? position() + length : lastStartEnd_;
        const int depth = depth_--;
        lastEventEnd_ = end;
        // Inside a drop only the dropped element's own end matters: output then goes on after it,
        // copied_ having been left at its start tag.
        if (dropping_) {
            if (depth > dropDepth_) return;
            dropping_ = false;
            copied_ = end;
        }
        if (depth == cellDepth_) {
            // A filled cell fills the last row and column it covers: at rows 4 to 5 and columns 3
            // to 5 that is (5, 5).
            if (cellFilled_) fillCell(rowStart_ + rowRepeat_ - 1, cellStart_ + cellRepeat_ - 1);
            cellDepth_ = -1;
        } else if (cellDepth_ >= 0) {
            return;
        } else if (depth == rowDepth_) {
            rowDepth_ = -1;
            kinds_.pop_back();
            // After the row whose repeat was clipped at the cut, the plain rows go in right after
            // its end tag, unless dropRowLevel has written them already.
            if (depth == plainAfterDepth_ && out_ && !plainWritten_ && cut_.plainRows > 0) {
                emitTo(end);
                putPlainRows();
            }
            plainAfterDepth_ = -1;
        } else if (rowDepth_ >= 0) {
            return;
        } else if (depth == tableDepth_) {
            tableDepth_ = -1;
            kinds_.clear();
            // With columnEdge_ 640 and a shape reaching 700 points, ceil(60/64) = 1 column more is
            // filled, at columnCursor_ + 1; rows are counted the same way with the default height.
            if (!out_) {
                // A shape placed past the last written row or column: the rest are default.
                const std::int64_t columns =
                    itemsToReach(columnEdge_, kDefaultColumnWidth, shapeRight_);
                if (columns > 0) fillCell(0, columnCursor_ + columns);
                const std::int64_t rows = itemsToReach(rowEdge_, kDefaultRowHeight, shapeBottom_);
                if (rows > 0) fillCell(rowCursor_ + rows, 0);
            }
        } else if (tableDepth_ >= 0 && depth > tableDepth_) {
            // Containers below the sheet were pushed in structure and are popped here; a row pops
            // its own entry above.
            kinds_.pop_back();
        } else if (depth == spreadsheetDepth_) {
            spreadsheetDepth_ = -2;  // one spreadsheet body only
        }
    }

    void characters(const char* text, int length) override {
        lastEventEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
        // Nothing more to learn outside a cell, once a cell is filled, or in dropped content.
        if (cellDepth_ < 0 || cellFilled_ || dropping_) return;
        for (int i = 0; i < length; ++i) {
            if (!isXmlSpace(text[i])) {
                cellFilled_ = true;
                return;
            }
        }
    }

    void otherMarkup() override {
        lastEventEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
    }

    TableFacts& table() { return facts.back(); }

    // A missing count is 1; "12" gives 12, digits are held to kMaxCount, and an empty value, a 0,
    // or anything else such as "-1" or "3x" is refused.
    std::int64_t count(const char** attributes, const char* name) const {
        const char* text = attribute(attributes, name);
        if (!text) return 1;
        std::int64_t value = 0;
        const char* p = text;
        while (*p >= '0' && *p <= '9') {
            value = std::min(value * 10 + (*p++ - '0'), kMaxCount);
        }
        if (p == text || *p != '\0' || value == 0) {
            throw PackageDamaged(QStringLiteral("The sheet \"%1\" has a count of rows or "
                                                "columns that is not a positive number: \"%2\".")
                                     .arg(facts.isEmpty() ? QString() : facts.back().name,
                                          QString::fromUtf8(text).left(40)));
        }
        return value;
    }

    // The parser's byte index counts from its own start, which resumeAt places at base_ in the
    // part.
    std::int64_t position() const {
        return base_ + std::int64_t(XML_GetCurrentByteIndex(parser_->raw()));
    }

    // The tags that declare namespaces before the sheets say which prefix the table
    // attributes to rewrite are written with.
    void notePrefix(std::int64_t at, int length) {
        // A later declaration replaces an earlier one; with none, the prefixes stay "table" and
        // "text".
        const QByteArray tag = rawTag(at, length);
        if (const auto prefix = prefixDeclared(tag, kTableNs)) tablePrefix_ = *prefix;
        if (const auto prefix = prefixDeclared(tag, kTextNs)) textPrefix_ = *prefix;
    }

    // A count of 1 is passed with no value; every call changes a count that crosses the cut, so a
    // tag that comes back unchanged means the attribute could not be rewritten in the form
    // written.
    QByteArray rewritten(const QByteArray& tag, const char* local, std::int64_t value) const {
        const QByteArray name = tablePrefix_ + ':' + local;
        const std::optional<QByteArray> text =
            value == 1 ? std::nullopt : std::optional<QByteArray>(QByteArray::number(value));
        const QByteArray out = package::withAttribute(tag, name.constData(), text);
        if (out == tag) {
            throw PackageDamaged(QStringLiteral("The part %1 writes a table attribute in a form "
                                                "this engine cannot rewrite.")
                                     .arg(partName_));
        }
        return out;
    }

    // The tag must still be held, from heldStart_ on.
    QByteArray rawTag(std::int64_t at, int length) const {
        return QByteArray(held_.data() + (at - heldStart_), length);
    }

    void put(const char* data, std::size_t size) {
        out_buffer_.append(data, size);
        if (out_buffer_.size() >= kFlushSize) flush();
    }

    // A short write throws, and what failed to go stays in the buffer.
    void flush() {
        if (out_buffer_.empty()) return;
        if (out_->write(out_buffer_.data(), qint64(out_buffer_.size())) !=
            qint64(out_buffer_.size())) {
            throw AutomationError(QStringLiteral("The cut sheets could not be written to the "
                                                 "temporary folder: %1")
                                      .arg(out_->errorString()));
        }
        out_buffer_.clear();
    }

    // Writes the held bytes from copied_ up to position; a position at or before copied_ writes
    // nothing.
    void emitTo(std::int64_t position) {
        if (position > copied_) {
            put(held_.data() + (copied_ - heldStart_), std::size_t(position - copied_));
            copied_ = position;
        }
    }

    // Writes everything before the tag, then the new tag in its place; the original's bytes are
    // skipped.
    void replaceTag(std::int64_t at, int length, const QByteArray& tag) {
        emitTo(at);
        put(tag.constData(), std::size_t(tag.size()));
        copied_ = at + length;
    }

    // Writes everything before the element and drops from its start tag until endElement meets its
    // end at dropDepth_.
    void beginDrop(std::int64_t at) {
        emitTo(at);
        copied_ = at;
        dropping_ = true;
        dropDepth_ = depth_;
    }

    EntryReader reader_;
    QString partName_;
    std::unique_ptr<XmlParser> parser_;
    const std::vector<TableCut>* cuts_;
    QIODevice* out_;
    std::string input_;

    // Splicing: input bytes from heldStart_ on that are not yet written or skipped.
    std::string held_;
    // Part offset of held_[0].
    std::int64_t heldStart_ = 0;
    // Part offset up to which the input has been written or skipped; bytes from here on are still
    // pending.
    std::int64_t copied_ = 0;
    // Part offset where the last event the parser reported ends.
    std::int64_t lastEventEnd_ = 0;
    // Part offset where the last start tag ends, for the end of a self-closing element.
    std::int64_t lastStartEnd_ = 0;
    std::string out_buffer_;
    bool dropping_ = false;
    // Depth of the element being dropped; its descendants lie deeper.
    int dropDepth_ = 0;
    // Prefixes for rewritten attributes, generated rows and the skip's row names; set by
    // notePrefix.
    QByteArray tablePrefix_ = "table";
    QByteArray textPrefix_ = "text";
    // Skipping the rows after a cut: where the scan goes on, at what depth below the sheet, and
    // the start tags of the sheet and its ancestors, which a resumed parser is fed first; the
    // parser's byte 0 then lies at base_ in the part.
    bool skipping_ = false;
    bool synthetic_ = false;
    std::int64_t skipFrom_ = 0;
    // Open elements below the sheet during the raw scan; below zero the sheet has closed.
    int skipDepth_ = 0;
    std::int64_t base_ = 0;
    std::vector<QByteArray> ancestorTags_;
    // The plain rows go in at most once per sheet.
    bool plainWritten_ = false;
    // Depth of the row whose repeat was clipped, after whose end the plain rows go; -1 for none.
    int plainAfterDepth_ = -1;

    // Scanning: the sizes the styles give, and where the shapes placed on a sheet end.
    std::unordered_map<std::string, double> columnWidths_;
    std::unordered_map<std::string, double> rowHeights_;
    std::string styleName_;
    double shapeRight_ = 0;
    double shapeBottom_ = 0;
    // Sum of the widths and heights of the columns and rows met so far, where the next one starts.
    double columnEdge_ = 0;
    double rowEdge_ = 0;

    int depth_ = 0;
    // -1 before the body, its depth inside it, -2 after it.
    int spreadsheetDepth_ = -1;
    int tableDepth_ = -1;
    int rowDepth_ = -1;
    int cellDepth_ = -1;
    bool sawSpreadsheet_ = false;
    // Kinds of the open elements from the sheet down, the sheet first; empty outside a sheet.
    std::vector<Kind> kinds_;
    TableCut cut_;
    // Last row and column numbers reached so far in the sheet; cellCursor_ is the last column
    // reached in the current row.
    std::int64_t rowCursor_ = 0;
    std::int64_t columnCursor_ = 0;
    std::int64_t cellCursor_ = 0;
    // The current row element's first row and repeat, and the current cell's first column and
    // repeat, for filling and for clipping spans.
    std::int64_t rowStart_ = 0;
    std::int64_t rowRepeat_ = 1;
    std::int64_t cellStart_ = 0;
    std::int64_t cellRepeat_ = 1;
    bool cellFilled_ = false;
};

}  // namespace

// Scanning reads the whole part, writes nothing and returns one facts entry per sheet.
QList<TableFacts> scanContent(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound) {
    ContentWalk walk(archive, index, bound, nullptr, nullptr);
    walk.run();
    return walk.facts;
}

// Splicing writes the whole part to out with the cuts applied; cuts are taken by sheet order.
void spliceContent(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                   const std::vector<TableCut>& cuts, QIODevice& out) {
    ContentWalk walk(archive, index, bound, &cuts, &out);
    walk.run();
}

}  // namespace ods
