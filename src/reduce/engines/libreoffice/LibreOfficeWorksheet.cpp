#include "reduce/engines/libreoffice/LibreOfficeWorksheet.h"

#include <QScopeGuard>
#include <algorithm>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSheetOutline.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include "reduce/engines/libreoffice/UnoStrings.h"

namespace lo {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr int kLargestFileGridRows = 1 << 20;

// The cell properties that make a cell formatted when they differ from the default style.
constexpr const char* kFormatProperties[] = {
    "CellBackColor", "IsCellBackgroundTransparent",
    "NumberFormat",  "CharFontName",
    "CharHeight",    "CharWeight",
    "CharPosture",   "CharUnderline",
    "CharColor",     "CharStrikeout",
    "HoriJustify",   "VertJustify",
    "IsTextWrapped", "Orientation",
    "RotateAngle",   "TopBorder",
    "BottomBorder",  "LeftBorder",
    "RightBorder",   "DiagonalTLBR",
    "DiagonalBLTR",  "CellProtection",
    "ParaIndent",    "ShrinkToFit",
};

}  // namespace

void Extent::cover(int r1, int c1, int r2, int c2) {
    firstRow = std::min(firstRow.value_or(r1), r1);
    lastRow = std::max(lastRow.value_or(r2), r2);
    firstCol = std::min(firstCol.value_or(c1), c1);
    lastCol = std::max(lastCol.value_or(c2), c2);
}

LoWorksheet::LoWorksheet(std::shared_ptr<OfficeProcess> office,
                         Reference<css::sheet::XSpreadsheet> sheet,
                         Reference<css::beans::XPropertySet> defaultStyle)
    : office_(std::move(office)),
      sheet_(std::move(sheet)),
      defaultStyle_(std::move(defaultStyle)) {}

int LoWorksheet::lastFilledRow() {
    const Extent e = filledExtent();
    return *e.lastRow + 1;
}
int LoWorksheet::lastFilledColumn() {
    const Extent e = filledExtent();
    return *e.lastCol + 1;
}

QString LoWorksheet::name() {
    return office_->call<QString>([&] {
        return toQString(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName());
    });
}

int LoWorksheet::lastUsedRow() {
    const Extent e = usedExtent();
    return e.empty() ? 1 : *e.lastRow + 1;
}
int LoWorksheet::lastUsedColumn() {
    const Extent e = usedExtent();
    return e.empty() ? 1 : *e.lastCol + 1;
}

void LoWorksheet::clearRows(int firstRow, int count) { clearLines(/*rows=*/true, firstRow, count); }

void LoWorksheet::clearColumns(int firstColumn, int count) {
    clearLines(/*rows=*/false, firstColumn, count);
}

void LoWorksheet::clearLines(bool rows, int firstLine, int count) {
    office_->call([&] {
        refuseIfProtected();
        // Whatever happens from here, the formats are no longer those asked for before.
        const auto forget = qScopeGuard([this] { formatGroups_.reset(); });
        Reference<css::table::XColumnRowRange> whole(sheet_, UNO_QUERY_THROW);
        const int sheetRows = whole->getRows()->getCount();
        const int sheetCols = whole->getColumns()->getCount();
        const int lineCount = rows ? sheetRows : sheetCols;
        const int first = firstLine - 1;
        const int last = std::min(first + count, lineCount) - 1;
        if (first > last) {
            return;
        }
        // An unused cell looks like the cells after the used range: plain, or in its column's
        // (row's) own format. The cleared lines take exactly that look, so nothing tells them
        // apart.
        resetToLine(rows, first, last, lineCount, rows ? sheetCols : sheetRows);

        // Lines past the used range hold nothing but their size, visibility and breaks: they go
        // back to the defaults too, so that none beyond the block is written. No file format
        // holds more rows than kLargestFileGridRows: the office's large sheets have more only
        // in memory, and none of them can have come from the workbook.
        const auto rest =
            rows ? sheet_->getCellRangeByPosition(
                       0, first, sheetCols - 1,
                       std::max(first, std::min(sheetRows, kLargestFileGridRows) - 1))
                 : sheet_->getCellRangeByPosition(first, 0, sheetCols - 1, sheetRows - 1);
        Reference<css::table::XColumnRowRange> parts(rest, UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> lines(
            rows ? Reference<css::uno::XInterface>(parts->getRows())
                 : Reference<css::uno::XInterface>(parts->getColumns()),
            UNO_QUERY_THROW);
        lines->setPropertyValue("IsVisible", Any(true));
        lines->setPropertyValue("IsStartOfNewPage", Any(false));
        if (rows && sheetRows > kLargestFileGridRows) {
            // The rows past the file's grid were in no file: they have the sheet's own default
            // height, which the cleared rows take too. Made optimal, they would differ from
            // those where the sheet's default is not, and every one of them would be written.
            Reference<css::beans::XPropertySet> beyond(
                whole->getRows()->getByIndex(kLargestFileGridRows), UNO_QUERY_THROW);
            lines->setPropertyValue("Height", beyond->getPropertyValue("Height"));
            lines->setPropertyValue("OptimalHeight", beyond->getPropertyValue("OptimalHeight"));
        } else if (rows) {
            lines->setPropertyValue("OptimalHeight", Any(true));
        } else {
            lines->setPropertyValue("Width", Any(standardColumnWidth()));
        }
        ungroup(rest,
                rows ? css::table::TableOrientation_ROWS : css::table::TableOrientation_COLUMNS);
    });
}

void LoWorksheet::resetToLine(bool rows, int first, int last, int lineCount, int crossCount) {
    // The cells at `first`..`last` along the cut, by spans across it.
    auto block = [&](int from, int to, int span1, int span2) {
        return rows ? sheet_->getCellRangeByPosition(span1, from, span2, to)
                    : sheet_->getCellRangeByPosition(from, span1, to, span2);
    };
    if (last + 1 >= lineCount) {
        // No unused line after them: plain cells. At the sheet's last row (column) the office
        // keeps some formatting through a plain clear; each property is reset there too.
        const auto cells = block(first, last, 0, crossCount - 1);
        clearFormatting(cells);
        if (first < last) {
            Reference<css::sheet::XCellRangeMovement> movement(sheet_, UNO_QUERY_THROW);
            const sal_Int16 tab =
                Reference<css::sheet::XCellRangeAddressable>(sheet_, UNO_QUERY_THROW)
                    ->getRangeAddress()
                    .Sheet;
            movement->copyRange(
                rows ? css::table::CellAddress(tab, 0, last)
                     : css::table::CellAddress(tab, last, 0),
                rows ? css::table::CellRangeAddress(tab, 0, first, crossCount - 1, first)
                     : css::table::CellRangeAddress(tab, first, 0, first, crossCount - 1));
        }
        return;
    }
    std::vector<std::pair<int, int>> formatted;
    for (const auto& [span, format] : formatsAlong(rows, last + 1)) {
        formatted.push_back(span);
    }
    // Where the unused line looks plain, every line from the cut to the sheet's end is made
    // plain alike, so that none differs from the others in a way the file would have to keep.
    for (const auto& [a, b] : spansWithout(formatted, crossCount)) {
        clearFormatting(block(first, lineCount - 1, a, b));
    }
    // Where it carries the column's (row's) own format, that line is copied over the cleared
    // ones, doubling what is copied each time.
    Reference<css::sheet::XCellRangeMovement> movement(sheet_, UNO_QUERY_THROW);
    Reference<css::sheet::XCellRangeAddressable> sheetAddress(sheet_, UNO_QUERY_THROW);
    const sal_Int16 tab = sheetAddress->getRangeAddress().Sheet;
    for (const auto& [a, b] : formatted) {
        auto address = [&](int from, int to) {
            return rows ? css::table::CellRangeAddress(tab, a, from, b, to)
                        : css::table::CellRangeAddress(tab, from, a, to, b);
        };
        auto at = [&](int line) {
            return rows ? css::table::CellAddress(tab, a, line)
                        : css::table::CellAddress(tab, line, a);
        };
        movement->copyRange(at(first), address(last + 1, last + 1));
        for (int done = 1; done < last - first + 1;) {
            const int step = std::min(done, last - first + 1 - done);
            movement->copyRange(at(first + done), address(first, first + step - 1));
            done += step;
        }
    }
}

// The parts of 0 .. count-1 that none of the given spans covers.
std::vector<std::pair<int, int>> LoWorksheet::spansWithout(std::vector<std::pair<int, int>> taken,
                                                           int count) {
    std::sort(taken.begin(), taken.end());
    std::vector<std::pair<int, int>> free;
    int next = 0;
    for (const auto& [a, b] : taken) {
        if (a > next) {
            free.emplace_back(next, a - 1);
        }
        next = std::max(next, b + 1);
    }
    if (next < count) {
        free.emplace_back(next, count - 1);
    }
    return free;
}

void LoWorksheet::refuseIfProtected() {
    Reference<css::util::XProtectable> protectable(sheet_, UNO_QUERY_THROW);
    if (protectable->isProtected()) {
        // Never unprotected: the author protected it.
        throw AutomationError(QStringLiteral("The sheet is protected."));
    }
}

void LoWorksheet::clearFormatting(const Reference<css::table::XCellRange>& cells) {
    using namespace css::sheet::CellFlags;
    Reference<css::sheet::XSheetOperation> operation(cells, UNO_QUERY_THROW);
    operation->clearContents(HARDATTR | STYLES);
    // The office keeps the format of the columns it has not set up in memory apart, and a clear
    // leaves it (an OpenDocument row formatted to the last column keeps it). A format set over
    // the block reaches those columns too, and a second clear takes it away. Not in the large
    // sheets, where such a format would stay past the file's rows.
    const auto address =
        Reference<css::sheet::XCellRangeAddressable>(cells, UNO_QUERY_THROW)->getRangeAddress();
    Reference<css::table::XColumnRowRange> whole(sheet_, UNO_QUERY_THROW);
    if (address.EndColumn >= whole->getColumns()->getCount() - 1 &&
        whole->getRows()->getCount() <= kLargestFileGridRows) {
        Reference<css::beans::XPropertySet>(cells, UNO_QUERY_THROW)
            ->setPropertyValue("CellBackColor", Any(sal_Int32(-1)));
        operation->clearContents(HARDATTR | STYLES);
    }
}

void LoWorksheet::ungroup(const Reference<css::table::XCellRange>& cells,
                          css::table::TableOrientation orientation) {
    Reference<css::sheet::XSheetOutline> outline(sheet_, UNO_QUERY_THROW);
    const auto address =
        Reference<css::sheet::XCellRangeAddressable>(cells, UNO_QUERY_THROW)->getRangeAddress();
    // One level at a time; a sheet has at most seven.
    for (int level = 0; level < 8; ++level) {
        outline->ungroup(address, orientation);
    }
}

// The formats that differ from the default along one row (column) at index: the spans of
// columns (rows) they cover, each with the format's properties.
std::vector<std::pair<std::pair<int, int>, Reference<css::beans::XPropertySet>>>
LoWorksheet::formatsAlong(bool row, int index) {
    std::vector<std::pair<std::pair<int, int>, Reference<css::beans::XPropertySet>>> spans;
    for (const FormatGroup& group : formattedGroups()) {
        const auto& props = group.props;
        for (const auto& a : group.ranges) {
            if (row && a.StartRow <= index && index <= a.EndRow) {
                spans.push_back({{a.StartColumn, a.EndColumn}, props});
            } else if (!row && a.StartColumn <= index && index <= a.EndColumn) {
                spans.push_back({{a.StartRow, a.EndRow}, props});
            }
        }
    }
    return spans;
}

// The width a column has when nobody set one.
sal_Int32 LoWorksheet::standardColumnWidth() {
    Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
    Reference<css::beans::XPropertyState> column(range->getColumns()->getByIndex(0),
                                                 UNO_QUERY_THROW);
    sal_Int32 width = 0;
    column->getPropertyDefault("Width") >>= width;
    return width;
}

// Cells that hold a value or formula, a note, or lie under a drawing object.
Extent LoWorksheet::filledExtent() {
    Extent extent;
    office_->call([&] {
        using namespace css::sheet::CellFlags;
        Reference<css::sheet::XCellRangesQuery> query(sheet_, UNO_QUERY_THROW);
        const auto ranges = query->queryContentCells(VALUE | DATETIME | STRING | FORMULA);
        for (const auto& a : ranges->getRangeAddresses()) {
            extent.cover(a);
        }
        Reference<css::sheet::XSheetAnnotationsSupplier> notesSupplier(sheet_, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> notes(notesSupplier->getAnnotations(),
                                                      UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < notes->getCount(); ++i) {
            Reference<css::sheet::XSheetAnnotation> note(notes->getByIndex(i), UNO_QUERY_THROW);
            const auto at = note->getPosition();
            extent.cover(at.Row, at.Column, at.Row, at.Column);
        }
        coverDrawingObjects(extent);
    });
    if (extent.empty()) {
        throw AutomationError(QStringLiteral("No cell was found."));
    }
    return extent;
}

void LoWorksheet::coverDrawingObjects(Extent& extent) {
    Reference<css::drawing::XDrawPageSupplier> pageSupplier(sheet_, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A sheet's own draw page: still the plainest way from a sheet to its objects.
    Reference<css::container::XIndexAccess> shapes(pageSupplier->getDrawPage(), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    const sal_Int32 count = shapes->getCount();
    if (count == 0) {
        return;
    }
    Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
    const int rowCount = range->getRows()->getCount();
    const int colCount = range->getColumns()->getCount();
    for (sal_Int32 i = 0; i < count; ++i) {
        Reference<css::drawing::XShape> shape(shapes->getByIndex(i), UNO_QUERY);
        if (!shape.is()) {
            continue;
        }
        const css::awt::Point pos = shape->getPosition();
        const css::awt::Size size = shape->getSize();
        const int right = std::max(pos.X, pos.X + size.Width - 1);
        const int bottom = std::max(pos.Y, pos.Y + size.Height - 1);
        const int r1 = indexAt(std::max(pos.Y, 0), rowCount, /*rows=*/true);
        const int c1 = indexAt(std::max(pos.X, 0), colCount, /*rows=*/false);
        const int r2 = indexAt(std::max(bottom, 0), rowCount, true);
        const int c2 = indexAt(std::max(right, 0), colCount, false);
        extent.cover(r1, c1, r2, c2);
    }
}

// The row (column) whose span holds the given offset, in 1/100 mm from the sheet's origin.
int LoWorksheet::indexAt(int offset, int count, bool rows) {
    auto start = [&](int index) {
        auto cell = sheet_->getCellByPosition(rows ? 0 : index, rows ? index : 0);
        Reference<css::beans::XPropertySet> props(cell, UNO_QUERY_THROW);
        css::awt::Point p;
        props->getPropertyValue("Position") >>= p;
        return rows ? p.Y : p.X;
    };
    // Grow the bound first: objects lie near the data, and far down a very large sheet the
    // office's positions no longer fit its coordinates.
    int lo = 0;
    int hi = 1;
    while (hi < count - 1 && start(hi) <= offset) {
        lo = hi;
        hi = std::min(count - 1, hi * 2);
    }
    while (lo < hi) {  // last index whose start is at or before offset
        const int mid = lo + (hi - lo + 1) / 2;
        if (start(mid) <= offset) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// Content and formatting, as the application's used range counts them. A format that
// spans whole columns (rows) is a column (row) format and does not widen it.
Extent LoWorksheet::usedExtent() {
    Extent extent;
    office_->call([&] {
        using namespace css::sheet::CellFlags;
        Reference<css::sheet::XCellRangesQuery> query(sheet_, UNO_QUERY_THROW);
        const auto content =
            query->queryContentCells(VALUE | DATETIME | STRING | FORMULA | ANNOTATION);
        for (const auto& a : content->getRangeAddresses()) {
            extent.cover(a);
        }
        Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
        const int lastSheetRow = range->getRows()->getCount() - 1;
        const int lastSheetCol = range->getColumns()->getCount() - 1;
        for (const FormatGroup& group : formattedGroups()) {
            for (const auto& a : group.ranges) {
                const bool toLastRow = a.EndRow >= lastSheetRow;
                const bool toLastColumn = a.EndColumn >= lastSheetCol;
                const bool wholeColumns = a.StartRow == 0 && toLastRow;
                const bool wholeRows = a.StartColumn == 0 && toLastColumn;
                if (!wholeColumns && !wholeRows) {
                    extent.cover(a);
                } else if (toLastRow && toLastColumn) {
                    // The format of the whole sheet (or of all of it past some line): what an
                    // unused cell looks like, nobody's surplus.
                } else if (wholeColumns) {
                    // A whole column's format uses its column, not every row to the grid's end:
                    // inside the block it stays, past it it goes with its column.
                    extent.cover(0, a.StartColumn, 0, a.EndColumn);
                } else {
                    extent.cover(a.StartRow, 0, a.EndRow, 0);  // so for whole rows
                }
            }
        }
    });
    return extent;
}

bool LoWorksheet::looksDefault(const Reference<css::beans::XPropertySet>& props) {
    rtl::OUString style;
    props->getPropertyValue("CellStyle") >>= style;
    if (!style.isEmpty() && style != "Default") {
        return false;
    }
    if (defaultValues_.empty()) {
        for (const char* name : kFormatProperties) {
            defaultValues_.push_back(
                defaultStyle_->getPropertyValue(rtl::OUString::createFromAscii(name)));
        }
    }
    std::size_t i = 0;
    for (const char* name : kFormatProperties) {
        if (props->getPropertyValue(rtl::OUString::createFromAscii(name)) != defaultValues_[i++]) {
            return false;
        }
    }
    return true;
}

// The sheet's groups of cells that share a format other than the default, asked of the office
// once until the next clear changes them: every pass of the trim reads them twice.
const std::vector<LoWorksheet::FormatGroup>& LoWorksheet::formattedGroups() {
    if (!formatGroups_) {
        std::vector<FormatGroup> found;
        Reference<css::sheet::XUniqueCellFormatRangesSupplier> formats(sheet_, UNO_QUERY_THROW);
        Reference<css::container::XIndexAccess> groups = formats->getUniqueCellFormatRanges();
        for (sal_Int32 g = 0; g < groups->getCount(); ++g) {
            Reference<css::sheet::XSheetCellRanges> group(groups->getByIndex(g), UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> props(group, UNO_QUERY_THROW);
            if (!looksDefault(props)) {
                found.push_back({group->getRangeAddresses(), props});
            }
        }
        formatGroups_ = std::move(found);
    }
    return *formatGroups_;
}

}  // namespace lo
