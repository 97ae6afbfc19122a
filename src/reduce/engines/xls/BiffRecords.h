#pragma once

#include <cstddef>
#include <cstdint>

// The records of an Excel 97-2003 workbook stream (BIFF8) that the engine reads or rewrites, and
// the little-endian fields they hold.
namespace xls {

enum RecordType : std::uint16_t {
    kEof = 0x000A,
    kFormula = 0x0006,
    kProtect = 0x0012,
    kNote = 0x001C,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kDefColWidth = 0x0055,
    kObj = 0x005D,
    kColInfo = 0x007D,
    kWsBool = 0x0081,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kDbCell = 0x00D7,
    kMergedCells = 0x00E5,
    kMsoDrawing = 0x00EC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kIndex = 0x020B,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kBof = 0x0809,
};

// Substream kinds of a BOF record.
enum SubstreamType : std::uint16_t {
    kGlobals = 0x0005,
    kVbModule = 0x0006,
    kWorksheet = 0x0010,
    kChart = 0x0020,
    kMacroSheet = 0x0040,
    kWorkspace = 0x0100,
};

inline constexpr std::uint16_t kBiff8 = 0x0600;
// A record header: type and length, two bytes each.
inline constexpr int kHeaderSize = 4;
// The grid of the format: 65,536 rows of 256 columns.
inline constexpr std::int64_t kMaxRows = 65536;
inline constexpr std::int64_t kMaxColumns = 256;

inline std::uint16_t readU16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void writeU16(unsigned char* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void writeU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// True for the records that hold a cell's value or formula: those make a cell filled.
inline bool isValueCell(std::uint16_t type) {
    switch (type) {
        case kFormula:
        case kNumber:
        case kRk:
        case kMulRk:
        case kLabelSst:
        case kLabel:
        case kBoolErr:
        case kRString:
            return true;
        default:
            return false;
    }
}

// True for every record of the cell table that names its row and first column in its first
// four bytes.
inline bool isCell(std::uint16_t type) {
    return isValueCell(type) || type == kBlank || type == kMulBlank;
}

// True for the records that belong to the formula before them.
inline bool isFormulaCompanion(std::uint16_t type) {
    return type == kString || type == kShrFmla || type == kArray || type == kTable;
}

}  // namespace xls
