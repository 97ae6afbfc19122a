/*
 * Reads a BIFF8 workbook stream once and records its shape: the sheet list from the globals, then
 * each substream's byte span and, for worksheets, how far their contents reach. scanWorkbook
 * checks the globals' opening BOF and collects BOUNDSHEET records up to the globals' EOF. It then
 * hands each following BOF to scanSubstream, which tracks nested BOF/EOF pairs and feeds top-level
 * worksheet records to a SubstreamScan. That scan widens the Substream's extent (use) and filled
 * extent (fill) record by record, and drawing anchors reach it through a callback. Finally every
 * listed sheet is matched to the substream that starts at its position.
 */
#include "reduce/engines/xls/WorkbookScan.h"

#include <algorithm>
#include <unordered_map>

#include "reduce/engines/xls/DrawingAnchors.h"
#include "reduce/engines/xls/RecordStream.h"
#include "reduce/package/PackageErrors.h"

namespace xls {

using package::PackageDamaged;
using package::PackageNotTaken;

namespace {

// The cell format of a cell that has none of its own.
constexpr std::uint16_t kDefaultCellFormat = 15;
// COLINFO flags that change how a column shows: hidden, its outline level, collapsed.
constexpr std::uint16_t kColumnShown = 0x1701;
// More sheets than a formula could ever name (its sheet numbers have 16 bits) is damage.
constexpr std::size_t kMaxSheets = 65535;

// Every damage report goes through here, so each carries the same prefix; it never returns.
[[noreturn]] void damaged(const QString& why) {
    throw PackageDamaged(QStringLiteral("The workbook is damaged: %1").arg(why));
}

// Guards every fixed-offset read below: a record shorter than least bytes is damage, reported with
// its position in the stream.
void requireLength(const RecordReader& r, std::size_t least, const char* what) {
    if (r.length() < least) {
        damaged(QStringLiteral("a %1 record at byte %2 of its workbook stream is too short.")
                    .arg(QLatin1String(what))
                    .arg(r.position()));
    }
}

// A sheet name: a length, a flag for two-byte characters, the characters.
QString sheetName(const RecordReader& r) {
    // Only the BOUNDSHEET branch calls this, after checking for 8 bytes, so offsets 6 and 7 exist;
    // the characters are checked against the length before any is read, e.g. 5 wide characters
    // need 8 + 10 = 18 bytes.
    const unsigned char* d = r.data();
    const std::size_t count = d[6];
    const bool wide = d[7] & 1;
    if (r.length() < 8 + count * (wide ? 2 : 1))
        damaged(QStringLiteral("a sheet's name is cut off."));
    if (!wide) return QString::fromLatin1(reinterpret_cast<const char*>(d + 8), int(count));
    QString name;
    for (std::size_t i = 0; i < count; ++i) name.append(QChar(readU16(d + 8 + 2 * i)));
    return name;
}

// Turns one worksheet's top-level records into its Substream's extents and its protection and
// dialog flags, writing into the Substream it was given, which must outlive the scan.
class SubstreamScan {
  public:
    explicit SubstreamScan(Substream& s)
        : s_(s), anchors_([this](const CellArea& a) {
              fill(a.lastRow, a.lastColumn);
              use(a.lastRow, a.lastColumn);
          }) {}

    void record(const RecordReader& r) {
        const std::uint16_t type = r.type();
        // Computed before inDrawing_ is cleared: a CONTINUE belongs to the drawing only when the
        // record just before it was an MSODRAWING or such a CONTINUE; any other record ends the
        // run.
        const bool drawingGoesOn = type == kContinue && inDrawing_;
        inDrawing_ = false;
        if (isCell(type)) {
            cell(r);
            return;
        }
        const unsigned char* d = r.data();
        switch (type) {
            case kRow:
                requireLength(r, 16, "row");
                // A ROW record stretches the row extent (its 0-based row plus one) but no column.
                use(std::int64_t(readU16(d)) + 1, 0);
                break;
            case kColInfo: {
                requireLength(r, 10, "column");
                // Writers give every column a width, so a width alone is no surplus; a
                // column's own format, hiding or outline is.
                const std::int64_t first = readU16(d);
                // Offset 6 holds the column's cell format and offset 8 its flags; a default format
                // with none of the shown flags adds nothing.
                const bool formatted =
                    readU16(d + 6) != kDefaultCellFormat || (readU16(d + 8) & kColumnShown) != 0;
                // Column records starting past the last column are ignored, and the range end is
                // clamped so the extent reaches at most kMaxColumns.
                if (first < kMaxColumns && formatted) {
                    use(0, std::min<std::int64_t>(readU16(d + 2), kMaxColumns - 1) + 1);
                }
                break;
            }
            case kDimensions:
                requireLength(r, 14, "dimensions");
                // Both stated limits are used as counts with nothing added, and are clamped to the
                // sheet's size so an overlarge stated dimension cannot push the extent past it.
                use(std::min<std::int64_t>(readU32(d + 4), kMaxRows),
                    std::min<std::int64_t>(readU16(d + 10), kMaxColumns));
                break;
            case kMergedCells: {
                requireLength(r, 2, "merged cells");
                const std::size_t count = readU16(d);
                // Eight bytes per merged range follow the count, and the whole list is checked
                // before any is read; offsets 2 and 6 of each range give its last row and last
                // column.
                requireLength(r, 2 + 8 * count, "merged cells");
                for (std::size_t i = 0; i < count; ++i) {
                    const unsigned char* ref = d + 2 + 8 * i;
                    use(std::min<std::int64_t>(readU16(ref + 2), kMaxRows - 1) + 1,
                        std::min<std::int64_t>(readU16(ref + 6), kMaxColumns - 1) + 1);
                }
                break;
            }
            case kNote:
                requireLength(r, 4, "note");
                // A note counts as filled content, not just as extent.
                fill(std::int64_t(readU16(d)) + 1,
                     std::min<std::int64_t>(readU16(d + 2), kMaxColumns - 1) + 1);
                break;
            case kProtect:
                if (r.length() >= 2 && readU16(d) != 0) s_.protectedSheet = true;
                break;
            case kWsBool:
                if (r.length() >= 1 && (d[0] & 0x10)) s_.dialog = true;
                break;
            case kMsoDrawing:
                anchors_.feed(d, r.length());
                inDrawing_ = true;
                break;
            case kContinue:
                if (drawingGoesOn) {
                    anchors_.feed(d, r.length());
                    inDrawing_ = true;
                }
                break;
            case kObj:
                anchors_.object(d, r.length());
                break;
            default:
                break;
        }
    }

    void finish() { anchors_.finish(); }

  private:
    void cell(const RecordReader& r) {
        requireLength(r, 6, "cell");
        const unsigned char* d = r.data();
        const std::int64_t row = std::int64_t(readU16(d)) + 1;
        std::int64_t first = readU16(d + 2);
        std::int64_t last = first;
        // MULBLANK and MULRK cover a run of columns: after row and first column come one entry per
        // cell (2 bytes blank, 6 bytes RK) and the last column in the final two bytes, e.g. a
        // MULBLANK over columns 3 to 5 is 6 + 3*2 = 12 bytes with its last column at offset 10;
        // any other length is damage.
        if (r.type() == kMulBlank || r.type() == kMulRk) {
            const std::size_t each = r.type() == kMulBlank ? 2 : 6;
            last = readU16(d + r.length() - 2);
            if ((r.length() - 6) % each != 0 || last < first ||
                std::size_t(last - first + 1) != (r.length() - 6) / each) {
                damaged(QStringLiteral("a run of cells at byte %1 of its workbook stream does not "
                                       "match its length.")
                            .arg(r.position()));
            }
        }
        // Checking last is enough, since for a single cell it equals first.
        if (last >= kMaxColumns) {
            damaged(QStringLiteral("a cell at byte %1 of its workbook stream lies past the last "
                                   "column, IV.")
                        .arg(r.position()));
        }
        // Every cell widens the extent; only what isValueCell accepts also widens the filled
        // extent.
        use(row, last + 1);
        if (isValueCell(r.type())) fill(row, last + 1);
    }

    // Both extents only ever grow; arguments are 1-based counts, so 0 leaves that side unchanged.
    void use(std::int64_t row, std::int64_t column) {
        s_.rows = std::max(s_.rows, row);
        s_.columns = std::max(s_.columns, column);
    }
    void fill(std::int64_t row, std::int64_t column) {
        s_.lastFilledRow = std::max(s_.lastFilledRow, row);
        s_.lastFilledColumn = std::max(s_.lastFilledColumn, column);
        use(row, column);
    }

    Substream& s_;
    DrawingAnchors anchors_;
    bool inDrawing_ = false;
};

// Reads one substream from its BOF (the current record) to its EOF; charts embedded in a sheet
// are substreams of their own inside it.
void scanSubstream(RecordReader& r, Substream& s) {
    // The BOF's second field is the substream kind; its position is the start scanWorkbook matches
    // against BOUNDSHEET offsets.
    requireLength(r, 4, "BOF");
    s.start = r.position();
    s.kind = readU16(r.data() + 2);
    SubstreamScan scan(s);
    // Embedded charts bring their own BOF/EOF pairs, so the substream ends only at the EOF that
    // brings depth back to zero; only depth-1 records of a worksheet are scanned, so a chart's
    // records never widen the sheet.
    int depth = 1;
    while (r.next()) {
        if (r.type() == kBof) {
            ++depth;
        } else if (r.type() == kEof) {
            if (--depth == 0) {
                s.end = r.nextPosition();
                scan.finish();
                return;
            }
        } else if (depth == 1 && s.kind == kWorksheet) {
            scan.record(r);
        }
    }
    damaged(QStringLiteral("a sheet in its workbook stream has no end."));
}

}  // namespace

bool Substream::isCut() const {
    // A protected sheet is never reported cut, whatever its cut says; otherwise any extent past
    // the cut counts, e.g. 120 rows against lastRow 100.
    if (protectedSheet) return false;
    return rows > cut.lastRow || columns > cut.lastColumn;
}

WorkbookLayout scanWorkbook(RecordReader& r) {
    WorkbookLayout layout;
    r.seek(0);
    // Only a stream opening with a BIFF8 globals BOF is taken; anything else is handed on rather
    // than called damaged.
    if (!r.next() || r.type() != kBof || r.length() < 4 || readU16(r.data()) != kBiff8 ||
        readU16(r.data() + 2) != kGlobals) {
        throw PackageNotTaken(
            QStringLiteral("The workbook stream is not an Excel 97-2003 (BIFF8) workbook."));
    }
    for (;;) {
        if (!r.next()) damaged(QStringLiteral("its workbook stream ends inside the globals."));
        if (r.type() == kEof) break;
        // A FILEPASS record in the globals means the rest cannot be read as plain records.
        if (r.type() == kFilePass) {
            throw PackageNotTaken(QStringLiteral("The workbook is encrypted."));
        }
        if (r.type() == kBoundSheet) {
            requireLength(r, 8, "sheet");
            if (layout.sheets.size() == kMaxSheets)
                damaged(QStringLiteral("it lists too many sheets."));
            BoundSheet sheet;
            // The sheet's BOF position, later matched exactly to a substream start.
            sheet.streamPosition = readU32(r.data());
            sheet.name = sheetName(r);
            layout.sheets.push_back(sheet);
        }
    }
    layout.globalsEnd = r.nextPosition();
    // Stays at globalsEnd when no substream follows.
    layout.trailingStart = layout.globalsEnd;
    std::unordered_map<std::int64_t, int> byStart;
    while (r.next()) {
        if (r.type() != kBof) break;  // what follows the last substream is kept as it is
        if (layout.substreams.size() == kMaxSheets)
            damaged(QStringLiteral("it holds too many sheets."));
        Substream s;
        scanSubstream(r, s);
        byStart.emplace(s.start, int(layout.substreams.size()));
        layout.substreams.push_back(s);
        // The record after an EOF starts at s.end, so when the next record is no BOF, the trailing
        // bytes begin here.
        layout.trailingStart = s.end;
    }
    for (BoundSheet& sheet : layout.sheets) {
        const auto found = byStart.find(std::int64_t(sheet.streamPosition));
        // Every listed sheet must name the exact start of a substream, so each substream index
        // kept here is valid.
        if (found == byStart.end()) {
            damaged(QStringLiteral("the sheet \"%1\" points outside its workbook stream's sheets.")
                        .arg(sheet.name));
        }
        sheet.substream = found->second;
    }
    return layout;
}

}  // namespace xls
