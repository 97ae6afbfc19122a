/*
 * Copies one substream of a workbook stream to a RecordWriter and cuts a worksheet down to the
 * rows and columns inside s.cut. Cell, row, column and merge records past the cut are dropped or
 * clipped, and the DIMENSIONS, INDEX and DBCELL records are made to agree with what is left. The
 * rewrite runs twice: first with no layout, to measure the output and note where each DBCELL and
 * the DEFCOLWIDTH land, then with that layout, so the INDEX can be written with their offsets.
 * rewriteSubstream checks that both passes come out the same size.
 */
#include "reduce/engines/xls/SubstreamRewrite.h"

#include <QString>
#include <algorithm>
#include <array>
#include <memory>

#include "reduce/engines/xls/BiffRecords.h"
#include "reduce/engines/xls/RecordStream.h"
#include "reduce/engines/xls/WorkbookScan.h"
#include "reduce/package/PackageErrors.h"

namespace xls {

namespace {

// A ROW record with its header; a DBCELL's first row offset counts from the end of one.
constexpr int kRowRecordSize = 4 + 16;
// A row block holds up to 32 rows; a stream without DBCELLs has one block for the sheet. Past
// this many ROW records in one block the stream is damaged.
constexpr std::size_t kMaxBlockRows = std::size_t{1} << 20;

[[noreturn]] void damaged(const QString& why) {
    throw package::PackageDamaged(QStringLiteral("The workbook is damaged: %1").arg(why));
}

class Rewrite {
  public:
    Rewrite(RecordReader& r, const Substream& s, RecordWriter& out, const SubstreamLayout* layout)
        : r_(r), s_(s), out_(out), layout_(layout), base_(out.position()) {
        slots_.fill(-1);
    }

    SubstreamLayout run() {
        r_.seek(s_.start);
        // Only records directly inside a worksheet (depth 1) are cut. Nested substreams and every
        // other kind of substream are copied byte for byte, and the EOF that brings depth back to
        // 0 ends the substream.
        int depth = 0;
        while (r_.next()) {
            const std::uint16_t type = r_.type();
            if (type == kBof) ++depth;
            if (type == kEof) --depth;
            if (depth != 1 || type == kBof || type == kEof || s_.kind != kWorksheet) {
                copy();
            } else {
                record(type);
            }
            if (depth == 0) break;
        }
        found_.size = here();
        // Example: with 3 DBCELLs the measured INDEX is 16 bytes, not 28, so every later offset
        // and the size grow by 12.
        if (!layout_ && indexAt_ >= 0) {
            // The index was measured without its entries: everything after it moves by them.
            const std::int64_t entries = 4 * std::int64_t(found_.dbCells.size());
            for (std::int64_t& at : found_.dbCells) at += entries;
            if (found_.defColWidth >= 0) found_.defColWidth += entries;
            found_.size += entries;
        }
        return found_;
    }

  private:
    // One ROW record of the current block: its row number, where its ROW record was written, and
    // where its first kept cell was written (-1 until there is one).
    struct BlockRow {
        std::uint16_t index;
        std::int64_t rowRecord;
        std::int64_t firstCell = -1;
    };

    std::int64_t here() const { return out_.position() - base_; }
    void copy() { out_.write(r_.raw(), std::size_t(r_.rawSize())); }
    void emit(std::uint16_t type, const unsigned char* data, std::size_t length) {
        out_.writeRecord(type, data, length);
    }
    std::vector<unsigned char>& scratch() {
        scratch_.assign(r_.data(), r_.data() + r_.length());
        return scratch_;
    }

    void record(std::uint16_t type) {
        // This is worked out before the flag is cleared, so every companion that follows a dropped
        // FORMULA goes too; any other record ends that run.
        const bool companionDropped = isFormulaCompanion(type) && formulaDropped_;
        if (!isFormulaCompanion(type)) formulaDropped_ = false;
        if (companionDropped) {
            blockChanged_ = true;
            return;
        }
        if (isCell(type)) {
            cell(type);
            return;
        }
        switch (type) {
            case kIndex:
                index();
                break;
            case kDefColWidth:
                found_.defColWidth = here();
                copy();
                break;
            case kDimensions:
                dimensions();
                break;
            case kRow:
                row();
                break;
            case kDbCell:
                dbCell();
                break;
            case kColInfo:
                colInfo();
                break;
            case kMergedCells:
                mergedCells();
                break;
            default:
                copy();
                break;
        }
    }

    void index() {
        if (r_.length() < 16) damaged(QStringLiteral("a sheet's index is too short."));
        // The shift in run assumes that the INDEX comes before every DBCELL and the DEFCOLWIDTH,
        // and that there is only one INDEX.
        if (indexAt_ >= 0 || !found_.dbCells.empty() || found_.defColWidth >= 0) {
            damaged(QStringLiteral("a sheet's index is not where it belongs."));
        }
        indexAt_ = here();
        // Fields: reserved, first row, end row (one past the last), the DEFCOLWIDTH offset, then
        // one offset per DBCELL. Example: rows 0 to 500 with cut.lastRow 200 give an end of 200,
        // and an end at or below first leaves the empty range 0 to 0.
        std::uint32_t first = readU32(r_.data() + 4);
        std::uint32_t end =
            std::uint32_t(std::min<std::int64_t>(readU32(r_.data() + 8), s_.cut.lastRow));
        if (end <= first) first = end = 0;
        const std::size_t entries = layout_ ? layout_->dbCells.size() : 0;
        std::vector<unsigned char> data(16 + 4 * entries, 0);
        writeU32(data.data() + 4, first);
        writeU32(data.data() + 8, end);
        if (layout_) {
            // INDEX offsets count from the start of the stream, so the measured offsets, which
            // count from the substream's start, are added to base_.
            const std::int64_t start = base_;
            writeU32(data.data() + 12,
                     layout_->defColWidth >= 0 ? std::uint32_t(start + layout_->defColWidth) : 0);
            for (std::size_t i = 0; i < entries; ++i) {
                writeU32(data.data() + 16 + 4 * i, std::uint32_t(start + layout_->dbCells[i]));
            }
        }
        emit(kIndex, data.data(), data.size());
    }

    void dimensions() {
        if (r_.length() < 14) damaged(QStringLiteral("a sheet's dimensions are too short."));
        const unsigned char* d = r_.data();
        std::uint32_t firstRow = readU32(d), endRow = readU32(d + 4);
        std::uint16_t firstColumn = readU16(d + 8), endColumn = readU16(d + 10);
        const std::uint32_t cutRow = std::uint32_t(std::min<std::int64_t>(endRow, s_.cut.lastRow));
        const std::uint16_t cutColumn =
            std::uint16_t(std::min<std::int64_t>(endColumn, s_.cut.lastColumn));
        if (cutRow == endRow && cutColumn == endColumn) {
            copy();
            return;
        }
        endRow = cutRow;
        endColumn = cutColumn;
        if (endRow <= firstRow || endColumn <= firstColumn)
            firstRow = endRow = firstColumn = endColumn = 0;
        auto& data = scratch();
        writeU32(data.data(), firstRow);
        writeU32(data.data() + 4, endRow);
        writeU16(data.data() + 8, firstColumn);
        writeU16(data.data() + 10, endColumn);
        emit(kDimensions, data.data(), data.size());
    }

    void row() {
        if (r_.length() < 16) damaged(QStringLiteral("a row record is too short."));
        const unsigned char* d = r_.data();
        const std::uint16_t index = readU16(d);
        // index counts from 0 and cut.lastRow from 1: with lastRow 200, row 199 is the last one
        // kept. A dropped ROW marks the block so that its DBCELL is rebuilt.
        if (index + 1 > s_.cut.lastRow) {
            blockChanged_ = true;
            return;
        }
        if (block_.size() == kMaxBlockRows) damaged(QStringLiteral("a sheet has too many rows."));
        slots_[index] = int(block_.size());
        block_.push_back({index, here()});
        const std::uint16_t endColumn = readU16(d + 4);
        // The ROW's end column is one past its last cell, so it may equal cut.lastColumn.
        if (endColumn <= s_.cut.lastColumn) {
            copy();
            return;
        }
        blockChanged_ = true;
        auto& data = scratch();
        std::uint16_t first = readU16(d + 2);
        std::uint16_t end = std::uint16_t(s_.cut.lastColumn);
        if (first >= end) first = end = 0;
        writeU16(data.data() + 2, first);
        writeU16(data.data() + 4, end);
        emit(kRow, data.data(), data.size());
    }

    void cell(std::uint16_t type) {
        if (r_.length() < 6) damaged(QStringLiteral("a cell record is too short."));
        const unsigned char* d = r_.data();
        const std::uint16_t rowIndex = readU16(d);
        const std::int64_t first = readU16(d + 2);
        const bool run = type == kMulBlank || type == kMulRk;
        const std::int64_t last = run ? readU16(d + r_.length() - 2) : first;
        if (rowIndex + 1 > s_.cut.lastRow || first + 1 > s_.cut.lastColumn) {
            blockChanged_ = true;
            formulaDropped_ = type == kFormula;
            return;
        }
        noteCell(rowIndex);
        if (!run || last + 1 <= s_.cut.lastColumn) {
            copy();
            return;
        }
        // A run that crosses the last column keeps the cells inside it; a run of one is a
        // single cell record.
        blockChanged_ = true;
        // Each item of a run is an XF index (2 bytes), or for MULRK an XF index and an RK value (6
        // bytes). Example: MULRK columns 3 to 9 with cut.lastColumn 6 keeps columns 3 to 5 in 4 +
        // 3 × 6 = 22 bytes, and the last column 5 is then appended. kept is at least 1, since
        // first lies inside the cut.
        const std::size_t each = type == kMulBlank ? 2 : 6;
        const std::int64_t newLast = s_.cut.lastColumn - 1;
        const std::size_t kept = std::size_t(newLast - first + 1);
        std::vector<unsigned char>& data = scratch_;
        data.assign(d, d + 4 + kept * each);
        // Row, column and one item are exactly the fields of a BLANK or RK record.
        if (kept == 1) {
            emit(type == kMulBlank ? kBlank : kRk, data.data(), data.size());
            return;
        }
        data.resize(data.size() + 2);
        writeU16(data.data() + data.size() - 2, std::uint16_t(newLast));
        emit(type, data.data(), data.size());
    }

    void noteCell(std::uint16_t rowIndex) {
        // Cells of a row that has no ROW record in this block have slot -1 and are not tracked.
        // For the others, only the row's first kept cell is noted.
        const int slot = slots_[rowIndex];
        if (slot >= 0 && block_[std::size_t(slot)].firstCell < 0) {
            block_[std::size_t(slot)].firstCell = here();
        }
    }

    void dbCell() {
        // A block whose rows were all dropped loses its DBCELL, and that DBCELL is left out of the
        // layout.
        if (!block_.empty()) {
            const std::int64_t at = here();
            if (!layout_) found_.dbCells.push_back(at);
            if (!blockChanged_) {
                copy();
            } else {
                std::vector<unsigned char> data(4 + 2 * block_.size(), 0);
                // How far back from this DBCELL the block's first ROW record starts.
                writeU32(data.data(), std::uint32_t(at - block_.front().rowRecord));
                // The first row's cells are found from the end of the block's first ROW record,
                // every other row's from the previous row's first cell.
                std::int64_t from = block_.front().rowRecord + kRowRecordSize;
                for (std::size_t i = 0; i < block_.size(); ++i) {
                    std::uint16_t offset = 0;
                    if (block_[i].firstCell >= 0) {
                        offset = std::uint16_t(block_[i].firstCell - from);
                        from = block_[i].firstCell;
                    }
                    writeU16(data.data() + 4 + 2 * i, offset);
                }
                emit(kDbCell, data.data(), data.size());
            }
        }
        for (const BlockRow& row : block_) slots_[row.index] = -1;
        block_.clear();
        blockChanged_ = false;
    }

    void colInfo() {
        if (r_.length() < 4) damaged(QStringLiteral("a column record is too short."));
        // COLINFO names its first and last column, both counted from 0 and both inclusive.
        // Example: columns 4 to 20 with cut.lastColumn 10 become 4 to 9, and a range that starts
        // at 10 or beyond is dropped.
        const std::int64_t first = readU16(r_.data());
        const std::int64_t last = readU16(r_.data() + 2);
        if (first + 1 > s_.cut.lastColumn) return;
        if (last + 1 <= s_.cut.lastColumn) {
            copy();
            return;
        }
        auto& data = scratch();
        writeU16(data.data() + 2, std::uint16_t(s_.cut.lastColumn - 1));
        emit(kColInfo, data.data(), data.size());
    }

    void mergedCells() {
        const unsigned char* d = r_.data();
        // A 2-byte count, then 8 bytes per range: first and last row, first and last column, each
        // counted from 0 and inclusive.
        const std::size_t count = r_.length() >= 2 ? readU16(d) : 0;
        if (r_.length() < 2 + 8 * count)
            damaged(QStringLiteral("a merged cells record is too short."));
        std::vector<unsigned char> data(2);
        bool changed = false;
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* ref = d + 2 + 8 * i;
            const std::int64_t firstRow = readU16(ref), lastRow = readU16(ref + 2);
            const std::int64_t firstColumn = readU16(ref + 4), lastColumn = readU16(ref + 6);
            // A range that starts past the cut is dropped. One that crosses the cut is clipped to
            // it, and is dropped as well if only one cell is left.
            if (firstRow + 1 > s_.cut.lastRow || firstColumn + 1 > s_.cut.lastColumn) {
                changed = true;
                continue;
            }
            const std::int64_t clippedRow = std::min(lastRow, s_.cut.lastRow - 1);
            const std::int64_t clippedColumn = std::min(lastColumn, s_.cut.lastColumn - 1);
            if (clippedRow == lastRow && clippedColumn == lastColumn) {
                data.insert(data.end(), ref, ref + 8);
                continue;
            }
            changed = true;
            if (clippedRow == firstRow && clippedColumn == firstColumn) continue;  // no merge
            unsigned char clipped[8];
            std::copy(ref, ref + 8, clipped);
            writeU16(clipped + 2, std::uint16_t(clippedRow));
            writeU16(clipped + 6, std::uint16_t(clippedColumn));
            data.insert(data.end(), clipped, clipped + 8);
        }
        if (!changed) {
            copy();
            return;
        }
        const std::size_t kept = (data.size() - 2) / 8;
        // When no range is left, the record itself is dropped.
        if (kept == 0) return;
        writeU16(data.data(), std::uint16_t(kept));
        emit(kMergedCells, data.data(), data.size());
    }

    RecordReader& r_;
    const Substream& s_;
    RecordWriter& out_;
    const SubstreamLayout* layout_;
    const std::int64_t base_;
    SubstreamLayout found_;
    std::int64_t indexAt_ = -1;
    std::vector<BlockRow> block_;
    // For each row number, its entry in block_, or -1 when the current block has no ROW record for
    // that row.
    std::array<int, kMaxRows> slots_;
    // Set when anything in the current block is dropped or rewritten, so that the block's DBCELL
    // offsets must be worked out anew.
    bool blockChanged_ = false;
    bool formulaDropped_ = false;
    std::vector<unsigned char> scratch_;
};

}  // namespace

SubstreamLayout rewriteSubstream(RecordReader& reader, const Substream& s, RecordWriter& out,
                                 const SubstreamLayout* layout) {
    // Made on the heap, since slots_ alone holds 65,536 ints.
    auto rewrite = std::make_unique<Rewrite>(reader, s, out, layout);
    const SubstreamLayout found = rewrite->run();
    // The INDEX written in this pass holds offsets from the measuring pass, and a different size
    // would leave them pointing at the wrong records.
    if (layout && found.size != layout->size) {
        throw AutomationError(QStringLiteral(
            "The workbook could not be reduced: a sheet came out other than it was measured."));
    }
    return found;
}

}  // namespace xls
