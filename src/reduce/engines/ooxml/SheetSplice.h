#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reduce/engines/ooxml/PackageParts.h"
#include "reduce/engines/ooxml/SheetScan.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/ZipArchive.h"

namespace ooxml {

// Where a worksheet is cut: rows after lastRow and cells right of lastColumn go. The dimension
// is clipped to the block the sheet keeps, which may end before the cut.
struct SheetCut {
    int lastRow = kMaxRows;
    int lastColumn = kMaxColumns;
    int keptLastRow = kMaxRows;
    int keptLastColumn = kMaxColumns;
    // The first column any column definition starts at (0: none); when the cut leaves out every
    // one, the <cols> element goes, since it may not stand empty.
    int definedFirstColumn = 0;
};

// What a cut does to a merged block: leaves it, clips it (to clipped) or drops it, when it lies
// outside or only one cell of it is left.
enum class MergeFate { Kept, Clipped, Dropped };
MergeFate mergeFate(const CellBlock& block, const SheetCut& cut, CellBlock& clipped);
// How many of the merged blocks a scan recorded the cut keeps (one it could not read, all zero,
// is kept as it is).
int keptMergeCount(const std::vector<CellBlock>& merges, const SheetCut& cut);

// A spans value clipped to lastColumn; nullopt when no range is left.
std::optional<QByteArray> clippedSpans(const char* spans, int lastColumn);

// New numbers of the workbook's cell formats (cellXfs entries): old number -> new one, -1 for
// one that goes.
using FormatMap = std::vector<std::int32_t>;

// Streams a worksheet part cut as SheetCut says, splicing the source bytes: rows below and
// cells right of the cut are left out (with the whitespace before them), the dimension and
// row spans are clipped, merged blocks outside are dropped and those crossing the edge
// clipped; every other byte comes through as it is. Memory stays bounded by the read size.
// Without a cut nothing is left out or clipped. With a format map, the cell format that each
// kept cell and row (s) and each column definition (style) names is renumbered, and only that
// attribute's value changes.
//
// Run without keptMerges, it measures the output; given the number of merged blocks the cut
// keeps (from a measuring run or the scan's record of them), it writes it.
//
// Given the row groups a scan of the same part found, the groups that come through unchanged
// are copied as they are, not parsed.
class SheetSplicer : private package::XmlHandler {
  public:
    using RowGroups = std::vector<SheetFacts::RowGroup>;
    SheetSplicer(const package::ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                 std::optional<SheetCut> cut, std::optional<int> keptMerges,
                 const FormatMap* formats = nullptr, const RowGroups* groups = nullptr);
    ~SheetSplicer() override;

    // Fills up to size bytes of output; 0 at the end.
    std::size_t read(char* data, std::size_t size);

    // Measures the output of the cut: its exact size and how many merged blocks it keeps.
    struct Measure {
        std::uint64_t size = 0;
        int keptMerges = 0;
    };
    static Measure measure(const package::ZipArchive& archive, std::uint64_t index,
                           std::uint64_t bound, std::optional<SheetCut> cut,
                           const FormatMap* formats = nullptr, const RowGroups* groups = nullptr);

  private:
    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void characters(const char* text, int length) override;
    void otherMarkup() override;
    void cdataStart() override;

    bool pump();
    bool skipAhead();
    bool copyAhead();
    void resumeAt(std::int64_t position);
    // Lets go of the input held before position.
    void release(std::int64_t position);
    // Where the run of groups from the row at `at` that come through unchanged ends; 0 for none.
    std::int64_t unchangedRunFrom(std::int64_t at, int& lastRow);
    void afterParse();
    std::int64_t position() const;
    void put(const char* data, std::size_t size);
    void emitTo(std::int64_t position);
    void replaceTag(std::int64_t at, int length, const QByteArray& tag);
    void beginDrop(std::int64_t at);
    QByteArray rawTag(std::int64_t at, int length) const;
    void startRow(std::int64_t at, int length, const char** attributes);
    void startCell(std::int64_t at, int length, const char** attributes);
    void startColumn(std::int64_t at, int length, const char** attributes);
    // The tag with the format that the attribute names renumbered; nullopt when it stays.
    std::optional<QByteArray> renumbered(const QByteArray& tag, const char** attributes,
                                         const char* name) const;
    void startMergeCell(std::int64_t at, int length, const char** attributes);

    package::EntryReader reader_;
    QString partName_;
    std::unique_ptr<package::XmlParser> parser_;
    // Where the current parser's byte 0 lies in the part: a parser resumed after skipping the
    // rows below the cut starts with a made-up prefix that reopens the worksheet and its data.
    std::int64_t base_ = 0;
    bool synthetic_ = false;
    bool skipping_ = false;
    std::int64_t skipFrom_ = 0;
    QByteArray rootTag_;
    QByteArray sheetDataTag_;
    QByteArray sheetDataName_;
    SheetCut cut_;
    bool cutting_;
    const FormatMap* formats_;
    bool measuring_;
    int keptMergesGiven_;
    const RowGroups* groups_;
    std::size_t nextGroup_ = 0;
    // Format numbers below this one keep their number.
    std::int64_t formatsKeptBelow_ = INT64_MAX;
    bool copying_ = false;
    std::int64_t copyEnd_ = 0;
    std::string input_;
    std::string held_;  // input bytes from heldStart_ on, not yet written or skipped
    std::int64_t heldStart_ = 0;
    std::int64_t releasedLines_ = 0;  // line breaks before heldStart_
    std::int64_t copied_ = 0;         // every input byte before this has been written or skipped
    std::int64_t lastEventEnd_ = 0;
    std::int64_t whitespaceStart_ = -1;  // start of the whitespace since the last tag
    std::int64_t lastStartEnd_ = 0;
    std::string out_;
    std::size_t outPos_ = 0;
    std::uint64_t written_ = 0;
    bool done_ = false;

    int depth_ = 0;
    bool dropping_ = false;
    int dropDepth_ = 0;
    bool inSheetData_ = false;
    bool inMerges_ = false;
    bool inColumns_ = false;
    int row_ = 0;
    int column_ = 0;
    int keptMerges_ = 0;
    bool mergeCountAttribute_ = false;
    std::uint64_t mergeMark_ = 0;
    std::uint64_t mergeBytes_ = 0;
};

}  // namespace ooxml
