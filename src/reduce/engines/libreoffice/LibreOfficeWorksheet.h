/*
 * Declares the office-backed Worksheet. It keeps a shared handle to the office process, the UNO
 * sheet and a default cell style. It answers the base interface's questions: the sheet's name, its
 * last filled and last used row and column, and clearing whole rows or columns. Extent builds one
 * bounding block out of any number of cell ranges. Format groups pair a set of range addresses
 * with one property set.
 */
#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/TableOrientation.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/libreoffice/OfficeProcess.h"

namespace lo {

// A block of cells, 0-based and inclusive, grown by whatever it is told to cover.
struct Extent {
    // Each bound stays unset until the first cover() call.
    std::optional<int> firstRow, lastRow, firstCol, lastCol;

    void cover(int r1, int c1, int r2, int c2);
    // Maps a UNO range address onto the row-first argument order of the four-int overload:
    // StartRow, StartColumn, EndRow, EndColumn.
    void cover(const css::table::CellRangeAddress& a) {
        cover(a.StartRow, a.StartColumn, a.EndRow, a.EndColumn);
    }
    // Only lastRow is tested, so emptiness means no cover() call has yet set it.
    bool empty() const { return !lastRow.has_value(); }
};

// One sheet of a workbook that a private office holds open.
class LoWorksheet : public Worksheet {
  public:
    LoWorksheet(std::shared_ptr<OfficeProcess> office,
                css::uno::Reference<css::sheet::XSpreadsheet> sheet,
                css::uno::Reference<css::beans::XPropertySet> defaultStyle);

    QString name() override;
    int lastFilledRow() override;
    int lastFilledColumn() override;
    int lastUsedRow() override;
    int lastUsedColumn() override;
    void clearRows(int firstRow, int count) override;
    void clearColumns(int firstColumn, int count) override;

  private:
    void clearLines(bool rows, int firstLine, int count);
    void refuseIfProtected();
    void clearFormatting(const css::uno::Reference<css::table::XCellRange>& cells);
    void ungroup(const css::uno::Reference<css::table::XCellRange>& cells,
                 css::table::TableOrientation orientation);
    std::vector<std::pair<std::pair<int, int>, css::uno::Reference<css::beans::XPropertySet>>>
    formatsAlong(bool row, int index);
    void resetToLine(bool rows, int first, int last, int lineCount, int crossCount);
    // Takes the list by value, so the caller's copy is left as it was.
    static std::vector<std::pair<int, int>> spansWithout(std::vector<std::pair<int, int>> taken,
                                                         int count);
    sal_Int32 standardColumnWidth();
    Extent filledExtent();
    void coverDrawingObjects(Extent& extent);
    int indexAt(int offset, int count, bool rows);
    Extent usedExtent();
    bool looksDefault(const css::uno::Reference<css::beans::XPropertySet>& props);
    // One property set together with every range address it applies to.
    struct FormatGroup {
        css::uno::Sequence<css::table::CellRangeAddress> ranges;
        css::uno::Reference<css::beans::XPropertySet> props;
    };
    const std::vector<FormatGroup>& formattedGroups();

    // Shared ownership keeps the office process alive for as long as this sheet exists.
    std::shared_ptr<OfficeProcess> office_;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet_;
    css::uno::Reference<css::beans::XPropertySet> defaultStyle_;
    // Indexed in parallel with the format properties that looksDefault() compares against.
    std::vector<css::uno::Any> defaultValues_;  // the default style's format properties
    // An unset optional tells "not yet gathered" apart from a gathered list that is empty.
    std::optional<std::vector<FormatGroup>> formatGroups_;
};

}  // namespace lo
