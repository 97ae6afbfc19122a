#include "reduce/engines/xls/DrawingAnchors.h"

#include <algorithm>

#include "reduce/engines/xls/BiffRecords.h"

namespace xls {

namespace {

// OfficeArt: a record whose version is 0xF is a container, whose content is more records.
constexpr std::uint16_t kContainerVersion = 0xF;
constexpr std::uint16_t kClientAnchor = 0xF010;
constexpr std::size_t kAnchorSize = 18;
// OBJ: the common object data comes first; object type 0x19 is a note.
constexpr std::uint16_t kCommonObjectData = 0x0015;
constexpr std::uint16_t kNoteObject = 0x0019;

}  // namespace

DrawingAnchors::DrawingAnchors(std::function<void(const CellArea&)> placed)
    : placed_(std::move(placed)) {}

void DrawingAnchors::feed(const unsigned char* data, std::size_t length) {
    while (length > 0) {
        if (skip_ > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(skip_, length));
            skip_ -= n;
            data += n;
            length -= n;
        } else if (inAnchor_) {
            const std::size_t n = std::min(kAnchorSize - anchorFill_, length);
            std::copy(data, data + n, anchor_ + anchorFill_);
            anchorFill_ += n;
            data += n;
            length -= n;
            if (anchorFill_ == kAnchorSize) anchorDone();
        } else {
            const std::size_t n = std::min(sizeof header_ - headerFill_, length);
            std::copy(data, data + n, header_ + headerFill_);
            headerFill_ += n;
            data += n;
            length -= n;
            if (headerFill_ == sizeof header_) headerDone();
        }
    }
}

void DrawingAnchors::headerDone() {
    headerFill_ = 0;
    const std::uint16_t version = readU16(header_) & 0xF;
    const std::uint16_t type = readU16(header_ + 2);
    const std::uint32_t length = readU32(header_ + 4);
    if (version == kContainerVersion) return;  // its records follow
    if (type == kClientAnchor && length >= kAnchorSize) {
        inAnchor_ = true;
        anchorFill_ = 0;
        skip_ = 0;
        // What the atom holds past the anchor is passed over after it.
        pendingSkipAfterAnchor_ = length - kAnchorSize;
        return;
    }
    skip_ = length;
}

void DrawingAnchors::anchorDone() {
    inAnchor_ = false;
    skip_ = pendingSkipAfterAnchor_;
    placePending();  // an earlier shape without its object still counts
    const std::int64_t firstColumn = readU16(anchor_ + 2);
    const std::int64_t firstRow = readU16(anchor_ + 6);
    const std::int64_t lastColumn = readU16(anchor_ + 10);
    const std::int64_t lastColumnOffset = readU16(anchor_ + 12);
    const std::int64_t lastRow = readU16(anchor_ + 14);
    const std::int64_t lastRowOffset = readU16(anchor_ + 16);
    CellArea area;
    area.firstRow = std::min(firstRow, kMaxRows - 1) + 1;
    area.firstColumn = std::min(firstColumn, kMaxColumns - 1) + 1;
    area.lastRow = std::min(lastRow, kMaxRows - 1) + 1;
    area.lastColumn = std::min(lastColumn, kMaxColumns - 1) + 1;
    // A shape that ends exactly on a cell's border does not reach into that cell.
    if (lastRowOffset == 0 && area.lastRow > area.firstRow) --area.lastRow;
    if (lastColumnOffset == 0 && area.lastColumn > area.firstColumn) --area.lastColumn;
    area.lastRow = std::max(area.lastRow, area.firstRow);
    area.lastColumn = std::max(area.lastColumn, area.firstColumn);
    pendingArea_ = area;
    pending_ = true;
}

void DrawingAnchors::object(const unsigned char* data, std::size_t length) {
    if (!pending_) return;
    pending_ = false;
    if (length >= 6 && readU16(data) == kCommonObjectData && readU16(data + 4) == kNoteObject) {
        return;
    }
    placed_(pendingArea_);
}

void DrawingAnchors::placePending() {
    if (!pending_) return;
    pending_ = false;
    placed_(pendingArea_);
}

void DrawingAnchors::finish() { placePending(); }

}  // namespace xls
