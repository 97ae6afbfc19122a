/*
 * Implements the spreadsheet interfaces on a LibreOffice process driven through UNO. LoEngine
 * makes one LoApplication per createApplication, and each creates its own OfficeProcess, shared
 * with every LoWorkbook and LoWorksheet it hands out. UNO work on these objects runs inside
 * OfficeProcess::call. Worksheets measure filled and used extents from content, notes, drawing
 * objects and format ranges, and delete rows or columns; workbooks save with the filter they were
 * loaded with. A signal handler kills every office process and records the signal for
 * pendingTerminationSignal.
 */
#include "reduce/LibreOfficeEngine.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "reduce/OfficeProcess.h"
#include "reduce/RunningOffice.h"

using namespace lo;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// A block of cells, 0-based and inclusive, grown by whatever it is told to cover.
struct Extent {
    // Each bound is unset until the first cover, so "nothing covered" can be told apart from a
    // block at cell 0,0.
    std::optional<int> firstRow, lastRow, firstCol, lastCol;

    void cover(int r1, int c1, int r2, int c2) {
        // The first cover sets the bounds exactly, and later ones only widen them. cover(2,1,4,3)
        // then cover(0,5,1,6) gives rows 0–4 and columns 1–6.
        firstRow = std::min(firstRow.value_or(r1), r1);
        lastRow = std::max(lastRow.value_or(r2), r2);
        firstCol = std::min(firstCol.value_or(c1), c1);
        lastCol = std::max(lastCol.value_or(c2), c2);
    }
    void cover(const css::table::CellRangeAddress& a) {
        cover(a.StartRow, a.StartColumn, a.EndRow, a.EndColumn);
    }
    // All four bounds are set together, so checking one of them is enough.
    bool empty() const { return !lastRow.has_value(); }
};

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

// Reads FilterName from the document's load arguments; the text is empty when there is no such
// argument.
rtl::OUString filterOf(const Reference<css::lang::XComponent>& document) {
    rtl::OUString filter;
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    for (const auto& arg : model->getArgs()) {
        if (arg.Name == "FilterName") {
            arg.Value >>= filter;
        }
    }
    return filter;
}

// A damaged workbook whose bytes the office could only take as text or a web page: opening
// it "succeeds", but what would be saved is no longer the workbook.
bool readAsPlainText(const rtl::OUString& filter, const QString& extension) {
    // A filter whose name starts with "Text" or contains "HTML" counts as plain text only when the
    // file's extension is not a text or web one. "report.xlsx" read that way counts, while
    // "data.csv" does not.
    const QString f = toQString(filter);
    const bool textFilter =
        f.startsWith(QLatin1String("Text")) || f.contains(QLatin1String("HTML"));
    static const QStringList textExtensions = {QStringLiteral("csv"), QStringLiteral("txt"),
                                               QStringLiteral("tsv"), QStringLiteral("htm"),
                                               QStringLiteral("html")};
    return textFilter && !textExtensions.contains(extension.toLower());
}

class LoWorksheet : public Worksheet {
  public:
    LoWorksheet(std::shared_ptr<OfficeProcess> office, Reference<css::sheet::XSpreadsheet> sheet,
                Reference<css::beans::XPropertySet> defaultStyle)
        : office_(std::move(office)),
          sheet_(std::move(sheet)),
          defaultStyle_(std::move(defaultStyle)) {}

    int lastFilledRow() override {
        const Extent e = filledExtent();
        // filledExtent throws when nothing was found, so the dereference has a value, and +1 turns
        // the 0-based index into a 1-based number.
        return *e.lastRow + 1;
    }
    int lastFilledColumn() override {
        const Extent e = filledExtent();
        return *e.lastCol + 1;
    }

    int usedRowCount() override {
        const Extent e = usedExtent();
        // A span, not a last number: used rows 3–7 (0-based) give 5, and an empty sheet gives 1.
        return e.empty() ? 1 : *e.lastRow - *e.firstRow + 1;
    }
    int usedColumnCount() override {
        const Extent e = usedExtent();
        return e.empty() ? 1 : *e.lastCol - *e.firstCol + 1;
    }

    void deleteRows(int firstRow, int count) override {
        office_->call([&] {
            Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
            auto rows = range->getRows();
            // Taken before the removal, so total is the sheet's full row count. removeByIndex is
            // 0-based, while firstRow is 1-based.
            const int total = rows->getCount();
            rows->removeByIndex(firstRow - 1, count);
            // Example: on a sheet of 120 rows, deleting 20 rows from row 101 reaches index 119, so
            // the new row at index 119 is given the defaults.
            if (firstRow - 1 + count >= total) {
                resetFormatting(sheet_->getCellRangeByPosition(
                    0, total - 1, range->getColumns()->getCount() - 1, total - 1));
            }
        });
    }
    void deleteColumns(int firstColumn, int count) override {
        office_->call([&] {
            Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
            auto columns = range->getColumns();
            const int total = columns->getCount();
            columns->removeByIndex(firstColumn - 1, count);
            if (firstColumn - 1 + count >= total) {
                resetFormatting(sheet_->getCellRangeByPosition(total - 1, 0, total - 1,
                                                               range->getRows()->getCount() - 1));
            }
        });
    }

  private:
    // When a deletion reaches the sheet's last row (column), the office keeps that row's
    // (column's) formatting in place, although it was deleted. What stands there now is a new,
    // empty row (column): give it the defaults.
    static void resetFormatting(const Reference<css::table::XCellRange>& cells) {
        using namespace css::sheet::CellFlags;
        // Hard attributes and styles are cleared first, then the cell style and every property the
        // used-range test compares are set back to their defaults.
        Reference<css::sheet::XSheetOperation>(cells, UNO_QUERY_THROW)
            ->clearContents(HARDATTR | STYLES);
        Reference<css::beans::XPropertyState> state(cells, UNO_QUERY_THROW);
        state->setPropertyToDefault("CellStyle");
        for (const char* name : kFormatProperties) {
            state->setPropertyToDefault(rtl::OUString::createFromAscii(name));
        }
    }

    // Cells that hold a value or formula, a note, or lie under a drawing object.
    Extent filledExtent() {
        Extent extent;
        office_->call([&] {
            using namespace css::sheet::CellFlags;
            // Notes are left out of this query and are taken from the annotations below instead,
            // one cell per note.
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
            // Drawing objects widen the extent too, by the rows and columns under them.
            coverDrawingObjects(extent);
        });
        // An empty result throws, as requireFilled does for the in-process engines.
        if (extent.empty()) {
            throw AutomationError(QStringLiteral("No cell was found."));
        }
        return extent;
    }

    void coverDrawingObjects(Extent& extent) {
        Reference<css::drawing::XDrawPageSupplier> pageSupplier(sheet_, UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // A sheet's own draw page: still the plainest way from a sheet to its objects.
        Reference<css::container::XIndexAccess> shapes(pageSupplier->getDrawPage(),
                                                       UNO_QUERY_THROW);
#pragma GCC diagnostic pop
        const sal_Int32 count = shapes->getCount();
        // Without objects, the row and column counts are never queried.
        if (count == 0) {
            return;
        }
        Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
        const int rowCount = range->getRows()->getCount();
        const int colCount = range->getColumns()->getCount();
        for (sal_Int32 i = 0; i < count; ++i) {
            // UNO_QUERY, not UNO_QUERY_THROW: an entry that is not a shape is skipped.
            Reference<css::drawing::XShape> shape(shapes->getByIndex(i), UNO_QUERY);
            if (!shape.is()) {
                continue;
            }
            const css::awt::Point pos = shape->getPosition();
            const css::awt::Size size = shape->getSize();
            // The max keeps a zero or negative size on the object's own position: X 500 with width
            // 0 gives right 500, not 499.
            const int right = std::max(pos.X, pos.X + size.Width - 1);
            const int bottom = std::max(pos.Y, pos.Y + size.Height - 1);
            // A negative position is clamped to 0, so it maps to the first row or column.
            const int r1 = indexAt(std::max(pos.Y, 0), rowCount, /*rows=*/true);
            const int c1 = indexAt(std::max(pos.X, 0), colCount, /*rows=*/false);
            const int r2 = indexAt(std::max(bottom, 0), rowCount, true);
            const int c2 = indexAt(std::max(right, 0), colCount, false);
            extent.cover(r1, c1, r2, c2);
        }
    }

    // The row (column) whose span holds the given offset, in 1/100 mm from the sheet's origin.
    int indexAt(int offset, int count, bool rows) {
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
        // hi doubles (1, 2, 4, 8 …) while its start is at or before offset, capped at count−1; the
        // bound at count−1 itself is not probed here. Example: for an offset inside row 5, starts
        // 1, 2 and 4 pass, start 8 does not, and the search then runs on 4–8.
        int hi = 1;
        while (hi < count - 1 && start(hi) <= offset) {
            lo = hi;
            hi = std::min(count - 1, hi * 2);
        }
        while (lo < hi) {  // last index whose start is at or before offset
            // mid rounds up, so lo = mid always moves. Rounding down would loop forever when hi =
            // lo+1.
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
    // spans whole columns is a column format and does not widen it.
    Extent usedExtent() {
        Extent extent;
        office_->call([&] {
            using namespace css::sheet::CellFlags;
            Reference<css::sheet::XCellRangesQuery> query(sheet_, UNO_QUERY_THROW);
            // Here notes are part of the query, so a note's cell widens the used range.
            const auto content =
                query->queryContentCells(VALUE | DATETIME | STRING | FORMULA | ANNOTATION);
            for (const auto& a : content->getRangeAddresses()) {
                extent.cover(a);
            }
            Reference<css::table::XColumnRowRange> range(sheet_, UNO_QUERY_THROW);
            const int lastSheetRow = range->getRows()->getCount() - 1;
            Reference<css::sheet::XUniqueCellFormatRangesSupplier> formats(sheet_, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> groups = formats->getUniqueCellFormatRanges();
            for (sal_Int32 g = 0; g < groups->getCount(); ++g) {
                Reference<css::sheet::XSheetCellRanges> group(groups->getByIndex(g),
                                                              UNO_QUERY_THROW);
                Reference<css::beans::XPropertySet> props(group, UNO_QUERY_THROW);
                // A group whose properties all match the default style adds nothing.
                if (looksDefault(props)) {
                    continue;
                }
                for (const auto& a : group->getRangeAddresses()) {
                    // A range from row 0 down to the sheet's last row is a column format and is
                    // skipped. A range spanning all columns of some rows is not skipped.
                    if (a.StartRow == 0 && a.EndRow >= lastSheetRow) {
                        continue;
                    }
                    extent.cover(a);
                }
            }
        });
        // The result may be empty; usedRowCount and usedColumnCount answer 1 for that.
        return extent;
    }

    bool looksDefault(const Reference<css::beans::XPropertySet>& props) {
        rtl::OUString style;
        props->getPropertyValue("CellStyle") >>= style;
        // Any named style other than "Default" makes the group formatted without comparing its
        // properties.
        if (!style.isEmpty() && style != "Default") {
            return false;
        }
        for (const char* name : kFormatProperties) {
            const rtl::OUString n = rtl::OUString::createFromAscii(name);
            // Compared as UNO Any values against the workbook's Default cell style, which is
            // fetched for each worksheet() call.
            if (props->getPropertyValue(n) != defaultStyle_->getPropertyValue(n)) {
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<OfficeProcess> office_;
    Reference<css::sheet::XSpreadsheet> sheet_;
    Reference<css::beans::XPropertySet> defaultStyle_;
};

class LoWorkbook : public Workbook {
  public:
    LoWorkbook(std::shared_ptr<OfficeProcess> office, Reference<css::lang::XComponent> document)
        : office_(std::move(office)), document_(std::move(document)) {}

    int worksheetCount() override {
        return office_->call<int>([&] { return sheets()->getCount(); });
    }

    std::unique_ptr<Worksheet> worksheet(int index) override {
        Reference<css::sheet::XSpreadsheet> sheet;
        Reference<css::beans::XPropertySet> defaultStyle;
        office_->call([&] {
            auto all = sheets();
            // Worksheet numbers run from 1, and the check runs inside the call, as does the
            // lookup.
            if (index < 1 || index > all->getCount()) {
                throw AutomationError(
                    QStringLiteral("The workbook has no worksheet %1.").arg(index));
            }
            sheet.set(all->getByIndex(index - 1), UNO_QUERY_THROW);
            Reference<css::style::XStyleFamiliesSupplier> families(document_, UNO_QUERY_THROW);
            Reference<css::container::XNameAccess> cellStyles(
                families->getStyleFamilies()->getByName("CellStyles"), UNO_QUERY_THROW);
            defaultStyle.set(cellStyles->getByName("Default"), UNO_QUERY_THROW);
        });
        return std::make_unique<LoWorksheet>(office_, sheet, defaultStyle);
    }

    void saveAs(const QString& path) override {
        const QString target = QFileInfo(path).absoluteFilePath();
        const QFileInfo folder(QFileInfo(target).absolutePath());
        // Checked before the office is involved, so a missing folder or a folder given as the
        // target fails without a save.
        if (!folder.isDir()) {
            // The office would make the missing folders; a save writes the one file only.
            throw AutomationError(
                QStringLiteral("The folder %1 does not exist.").arg(folder.filePath()));
        }
        if (QFileInfo(target).isDir()) {
            throw AutomationError(QStringLiteral("%1 is a folder, not a file path.").arg(target));
        }
        try {
            office_->call([&] {
                const rtl::OUString filter = filterOf(document_);
                // The copy is saved in the format the workbook was loaded in, and a workbook
                // loaded without a filter is refused.
                if (filter.isEmpty()) {
                    throw AutomationError(
                        QStringLiteral("The workbook's file format is not known, "
                                       "so it cannot be saved in it."));
                }
                Reference<css::frame::XStorable> storable(document_, UNO_QUERY_THROW);
                // storeToURL writes a copy and leaves the document tied to the file it was opened
                // from. An existing file at target is overwritten.
                storable->storeToURL(fileUrl(target), namedArguments({{"FilterName", Any(filter)},
                                                                      {"Overwrite", Any(true)}}));
            });
        } catch (...) {
            // Whatever stands at target is removed on any failure, a file that was there before
            // the call included.
            QFile::remove(target);  // never leave a partial copy behind
            throw;
        }
    }

    // Errors from closing are swallowed and the reference is dropped anyway, so a second close
    // finds no document and does nothing in the office.
    void close() noexcept {
        try {
            office_->call([&] {
                Reference<css::util::XCloseable> closeable(document_, UNO_QUERY);
                if (closeable.is()) {
                    closeable->close(true);
                }
            });
        } catch (...) {
        }
        document_.clear();
    }

  private:
    Reference<css::container::XIndexAccess> sheets() {
        Reference<css::sheet::XSpreadsheetDocument> doc(document_, UNO_QUERY_THROW);
        return Reference<css::container::XIndexAccess>(doc->getSheets(), UNO_QUERY_THROW);
    }

    std::shared_ptr<OfficeProcess> office_;
    Reference<css::lang::XComponent> document_;
};

class LoApplication : public SpreadsheetApplication {
  public:
    // The OfficeProcess is shared, so workbooks and worksheets handed out keep it alive.
    explicit LoApplication(const LibreOfficeOptions& options)
        : options_(options),
          office_(std::make_shared<OfficeProcess>(options.sofficePath, options.callBound)) {}

    // Destroying the application closes its workbooks and shuts the office down, unless quit
    // already ended it.
    ~LoApplication() override { quit(); }

    QString name() override { return QString::fromLatin1(kLibreOfficeName); }

    Workbook& openWorkbook(const QString& path, bool editable) override {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QFileInfo file(absolute);
        // Every failure path in this method shuts the office down before throwing, so one failed
        // open ends this application, and a later quit returns at once.
        if (file.isFile() && file.size() == 0) {
            // The office would make a new workbook of an empty file; there is nothing to reduce.
            office_->shutdown();
            throw AutomationError(
                QStringLiteral("The file %1 is empty: it holds no workbook.").arg(absolute));
        }
        Reference<css::lang::XComponent> document;
        try {
            office_->call([&] {
                // Opened hidden, with macros never run and links not updated.
                auto args = namedArguments(
                    {{"Hidden", Any(true)},
                     {"MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)},
                     {"UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)}});
                if (editable) {
                    // The template itself, not a new workbook made from it.
                    args.realloc(4);
                    args.getArray()[3] = namedArguments({{"AsTemplate", Any(false)}})[0];
                }
                document =
                    office_->desktop()->loadComponentFromURL(fileUrl(absolute), "_blank", 0, args);
            });
        } catch (const AutomationError& e) {
            office_->shutdown();
            throw AutomationError(QStringLiteral("The workbook %1 could not be opened: %2")
                                      .arg(absolute, e.description()));
        }
        // false when nothing came back, when the document is not a spreadsheet document, or when
        // it was read as plain text.
        const bool isWorkbook = office_->call<bool>([&] {
            if (!Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY).is()) {
                return false;
            }
            return !readAsPlainText(filterOf(document), file.suffix());
        });
        // The document is closed before the office is shut down.
        if (!isWorkbook && document.is()) {
            LoWorkbook(office_, document).close();
        }
        if (!isWorkbook) {
            // Nothing came back (a password, a damaged file) or it opened as something else.
            office_->shutdown();
            throw AutomationError(
                QStringLiteral("The file %1 could not be opened as a workbook: it may be "
                               "damaged, protected by a password, or of another kind.")
                    .arg(absolute));
        }
        workbooks_.push_back(std::make_unique<LoWorkbook>(office_, document));
        return *workbooks_.back();
    }

    int workbookCount() override { return static_cast<int>(workbooks_.size()); }

    Workbook& workbook(int index) override {
        if (index < 1 || index > workbookCount()) {
            throw AutomationError(QStringLiteral("There is no open workbook %1.").arg(index));
        }
        return *workbooks_[index - 1];
    }

    // The pause always lasts options_.waitDuration.
    void wait() override { std::this_thread::sleep_for(options_.waitDuration); }

    void quit() override {
        // Makes a second quit, or one after a failed open, do nothing; the destructor relies on
        // this.
        if (office_->ended()) {
            return;
        }
        for (auto& w : workbooks_) {
            w->close();
        }
        office_->shutdown();
    }

  private:
    LibreOfficeOptions options_;
    std::shared_ptr<OfficeProcess> office_;
    std::vector<std::unique_ptr<LoWorkbook>> workbooks_;
};

// The user's own office: it can be found and named, never driven.
class RunningUserOffice : public SpreadsheetApplication {
  public:
    QString name() override { return QString::fromLatin1(kLibreOfficeName); }
    // refuse never returns, so these bodies need no return.
    Workbook& openWorkbook(const QString&, bool) override { refuse(); }
    int workbookCount() override { refuse(); }
    Workbook& workbook(int) override { refuse(); }
    // The only call that does not throw: it pauses for one second.
    void wait() override { std::this_thread::sleep_for(std::chrono::seconds(1)); }
    void quit() override { refuse(); }

  private:
    [[noreturn]] static void refuse() {
        throw AutomationError(
            QStringLiteral("The LibreOffice the user runs is not driven by this program."));
    }
};

class LoEngine : public SpreadsheetEngine {
  public:
    explicit LoEngine(LibreOfficeOptions options) : options_(std::move(options)) {}

    QString applicationName() const override { return QString::fromLatin1(kLibreOfficeName); }

    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<LoApplication>(options_);
    }

    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        // userOfficeRunning decides, and what comes back can only report its name, which
        // IsExcelRunning compares with applicationName.
        if (!userOfficeRunning()) {
            throw AutomationError(QStringLiteral("LibreOffice is not running."));
        }
        return std::make_unique<RunningUserOffice>();
    }

  private:
    LibreOfficeOptions options_;
};

// Written by the signal handler and read by pendingTerminationSignal; 0 means no signal came.
volatile sig_atomic_t gSignal = 0;

void onTerminatingSignal(int sig) {
    // The offices are killed before anything else, on the first signal as on the second. A second
    // signal exits with 128 plus its number, so SIGINT (2) gives 130.
    OfficeProcess::killAllNow();
    if (gSignal != 0) {
        _exit(128 + sig);  // asked twice: stop at once
    }
    // The offices are gone, so the call waiting on one fails and every object cleans up on its
    // way out; the program then stops as the signal asked (pendingTerminationSignal()).
    gSignal = sig;
}

}  // namespace

QString LibreOfficeOptions::defaultSofficePath() {
    // The environment variable wins when set and not empty; it is decoded with the local 8-bit
    // encoding.
    const QByteArray fromEnv = qgetenv("QUILLMARSH_SOFFICE");
    if (!fromEnv.isEmpty()) {
        return QString::fromLocal8Bit(fromEnv);
    }
    // Otherwise the path is the soffice in the program folder fixed at build time.
    return QStringLiteral(QUILLMARSH_LO_PROGRAM_DIR "/soffice");
}

std::unique_ptr<SpreadsheetEngine> makeLibreOfficeEngine(LibreOfficeOptions options) {
    return std::make_unique<LoEngine>(std::move(options));
}

void killAllOfficeProcesses() noexcept { OfficeProcess::killAllNow(); }

void endAllOfficeProcesses() { OfficeProcess::endAllNow(); }

int pendingTerminationSignal() noexcept { return gSignal; }

void installOfficeCleanupOnSignals() {
    // The same handler serves all three signals; other signals keep their behaviour.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::signal(sig, onTerminatingSignal);
    }
}
