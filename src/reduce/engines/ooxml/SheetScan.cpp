#include "reduce/engines/ooxml/SheetScan.h"

#include <algorithm>
#include <cstring>

#include "reduce/engines/ooxml/OoxmlNames.h"
#include "reduce/engines/ooxml/StyleTable.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/ZipArchive.h"

namespace ooxml {

using package::attribute;
using package::PackageDamaged;
using package::PackageNotTaken;
using package::XmlHandler;
using package::ZipArchive;

void SheetFacts::fill(const CellBlock& b) {
    lastFilledRow = std::max(lastFilledRow, b.lastRow);
    lastFilledColumn = std::max(lastFilledColumn, b.lastColumn);
    use(b.firstRow, b.lastColumn);
    use(b.lastRow, b.lastColumn);
}

void SheetFacts::use(int row, int column) {
    lastUsedRow = std::max(lastUsedRow, row);
    // Cells come row by row: the common case appends.
    if (usedColumnSteps.empty() || row >= usedColumnSteps.back().first) {
        if (!usedColumnSteps.empty() && usedColumnSteps.back().second >= column) return;
        if (!usedColumnSteps.empty() && usedColumnSteps.back().first == row) {
            usedColumnSteps.back().second = column;
        } else {
            usedColumnSteps.emplace_back(row, column);
        }
        return;
    }
    // Keep the steps ascending by row with rising columns; a point above the last step
    // may lower later steps' need, so insert and drop the steps it covers.
    auto at =
        std::lower_bound(usedColumnSteps.begin(), usedColumnSteps.end(), std::make_pair(row, 0));
    if (at != usedColumnSteps.begin() && std::prev(at)->second >= column) {
        return;
    }
    if (at != usedColumnSteps.end() && at->first == row) {
        if (at->second >= column) return;
        at->second = column;
    } else {
        at = usedColumnSteps.insert(at, {row, column});
    }
    auto next = std::next(at);
    auto stop = next;
    while (stop != usedColumnSteps.end() && stop->second <= column) ++stop;
    usedColumnSteps.erase(next, stop);
}

int SheetFacts::lastUsedColumnThrough(int row) const {
    auto at = std::upper_bound(usedColumnSteps.begin(), usedColumnSteps.end(),
                               std::make_pair(row, kMaxColumns + 1));
    return at == usedColumnSteps.begin() ? 0 : std::prev(at)->second;
}

namespace {

// The most places one sheet's formats are noted at (12 bytes each); a sheet needs about as many
// as it has formats, since a place that an earlier one covers is not noted.
constexpr std::size_t kMaxFormatUses = std::size_t{1} << 20;

// An xsd:boolean that is true, and a number attribute that is present and not zero.
bool isTrue(const char* value) {
    return value && (!std::strcmp(value, "1") || !std::strcmp(value, "true"));
}
bool nonZero(const char* value) { return value && std::atoi(value) != 0; }

// The most merged blocks of a sheet kept to count those a cut keeps (16 bytes each); a sheet with
// more is measured by a splice instead.
constexpr std::size_t kMaxRecordedMerges = std::size_t{1} << 16;

// Rows per group of the sheet data: small enough that a row the cut changes costs a parse of
// few others, large enough that the groups of the largest sheet take little memory.
constexpr int kRowsPerGroup = 64;

// A cell format number as a renumbering writes it back; INT32_MAX when it would not be.
std::int32_t formatNumber(const char* value) {
    if (!value || !*value || (value[0] == '0' && value[1])) return INT32_MAX;
    std::int64_t n = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9' || n > INT32_MAX / 10) return INT32_MAX;
        n = n * 10 + (*p - '0');
    }
    return n >= INT32_MAX ? INT32_MAX : std::int32_t(n);
}

// A row's spans, "lo:hi lo:hi ...": the highest hi, and the highest number of all where the
// value is written as clipping writes it back (plain numbers, one space between ranges), past
// the grid where it is not.
struct SpanReach {
    int lastHigh = 0;
    int lastAny = 0;
};
SpanReach spanReach(const char* spans) {
    SpanReach reach;
    bool plain = *spans != '\0';
    int digits = 0;
    int colons = 0;  // in the current range
    int n = 0;
    for (const char* p = spans;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (digits == 1 && n == 0) plain = false;  // a leading zero
            n = std::min(n * 10 + (*p - '0'), kMaxColumns + 1);
            ++digits;
            continue;
        }
        if (digits == 0) plain = false;
        reach.lastAny = std::max(reach.lastAny, n);
        if (*p == ':') {
            ++colons;
        } else {
            if (colons == 1) reach.lastHigh = std::max(reach.lastHigh, n);
            if (colons != 1 || (*p && *p != ' ')) plain = false;
            colons = 0;
        }
        if (!*p) break;
        n = 0;
        digits = 0;
    }
    if (!plain) reach.lastAny = kMaxColumns + 1;
    return reach;
}

const QString kPastLastRow =
    QStringLiteral("has a row past 1,048,576, the last row of a worksheet");
const QString kPastLastColumn =
    QStringLiteral("has a cell past column XFD, the last column of a worksheet");

class SheetScanner : public XmlHandler {
  public:
    SheetScanner(QString partName, const std::vector<bool>& emptyStrings, bool trackFormats)
        : partName_(std::move(partName)),
          emptyStrings_(emptyStrings),
          trackFormats_(trackFormats) {}

    SheetFacts facts;

    void parsing(const package::XmlParser& parser) override { parser_ = &parser; }

    void startElement(const char* name, const char** attributes) override {
        const int depth = ++depth_;
        const char* local = mainLocal(name);
        if (trackFormats_ && depth >= 2) {
            if (extensionDepth_ == 0 && (!local || !std::strcmp(local, "extLst"))) {
                extensionDepth_ = depth;
            }
            if (extensionDepth_ > 0) {
                checkExtension(attributes);
            }
        }
        if (depth == 1) {
            if (std::strncmp(name, kStrictPrefix, std::strlen(kStrictPrefix)) == 0) {
                notTaken(QStringLiteral("uses the strict Open XML namespaces"));
            }
            if (!local || std::strcmp(local, "worksheet") != 0) {
                notTaken(QStringLiteral("is not a worksheet this engine knows"));
            }
            return;
        }
        if (depth == 2) {
            if (!local) return;
            if (!std::strcmp(local, "sheetData")) {
                inSheetData_ = true;
            } else if (!std::strcmp(local, "cols")) {
                inColumns_ = true;
            } else if (!std::strcmp(local, "dimension")) {
                CellBlock b;
                if (const char* ref = attribute(attributes, "ref"); ref && parseBlock(ref, b)) {
                    facts.dimensionLastRow = b.lastRow;
                    facts.dimensionLastColumn = b.lastColumn;
                }
            } else if (!std::strcmp(local, "mergeCells")) {
                inMerges_ = true;
            } else if (!std::strcmp(local, "sheetProtection")) {
                // Without sheet="1" the element only holds settings for when it is protected.
                const char* on = attribute(attributes, "sheet");
                facts.protectedSheet = isTrue(on);
            }
            return;
        }
        if (depth == 3 && inSheetData_) {
            if (!local || std::strcmp(local, "row") != 0) {
                notTaken(QStringLiteral("holds sheet data this engine does not know"));
            }
            startRow(attributes);
            return;
        }
        if (depth == 3 && inColumns_ && local && !std::strcmp(local, "col")) {
            useFormat(attribute(attributes, "style"), 0, 0);
            const char* min = attribute(attributes, "min");
            const char* max = attribute(attributes, "max");
            const int first = min ? std::max(std::atoi(min), 1) : 1;
            const int last = max ? std::max(std::atoi(max), first) : first;
            facts.definedFirstColumn =
                facts.definedFirstColumn ? std::min(facts.definedFirstColumn, first) : first;
            facts.definedLastColumn = std::max(facts.definedLastColumn, last);
            // Columns formatted, hidden or grouped as a whole use their columns (a width alone
            // does not); one reaching the last column is the look of every column past some
            // point, nobody's surplus.
            if (last < kMaxColumns && (nonZero(attribute(attributes, "style")) ||
                                       isTrue(attribute(attributes, "hidden")) ||
                                       nonZero(attribute(attributes, "outlineLevel")))) {
                facts.use(1, last);
            }
            return;
        }
        if (depth == 3 && inMerges_ && local && !std::strcmp(local, "mergeCell")) {
            CellBlock b;
            if (const char* ref = attribute(attributes, "ref"); ref && parseBlock(ref, b)) {
                facts.mergeLastRow = std::max(facts.mergeLastRow, b.lastRow);
                facts.mergeLastColumn = std::max(facts.mergeLastColumn, b.lastColumn);
            } else {
                b = CellBlock{};
            }
            if (facts.merges.size() >= kMaxRecordedMerges) {
                facts.mergesRecorded = false;
                facts.merges.clear();
                facts.merges.shrink_to_fit();
            } else if (facts.mergesRecorded) {
                facts.merges.push_back(b);
            }
            return;
        }
        if (depth == 4 && inSheetData_) {
            if (!local) {
                notTaken(QStringLiteral("holds sheet data this engine does not know"));
            }
            if (!std::strcmp(local, "c")) {
                startCell(attributes);
            } else if (std::strcmp(local, "extLst") != 0) {
                notTaken(QStringLiteral("holds sheet data this engine does not know"));
            }
            return;
        }
        if (depth == 5 && inCell_ && local) {
            if (!std::strcmp(local, "f")) {
                hasFormula_ = true;
                const char* t = attribute(attributes, "t");
                const char* ref = attribute(attributes, "ref");
                CellBlock b;
                if (t && !std::strcmp(t, "array") && ref && parseBlock(ref, b)) {
                    facts.fill(b);
                }
            } else if (!std::strcmp(local, "v")) {
                inValue_ = true;
            } else if (!std::strcmp(local, "is")) {
                inInline_ = true;
            }
            return;
        }
        if (inInline_ && local && !std::strcmp(local, "t")) {
            inValue_ = true;
        } else if (inInline_ && local && !std::strcmp(local, "rPh")) {
            ++phonetic_;
        }
    }

    void endElement(const char* name) override {
        const int depth = depth_--;
        if (depth == extensionDepth_) {
            extensionDepth_ = 0;
        }
        if (depth == 2) {
            if (inSheetData_ && group_.lastRow > 0) {
                facts.rowGroups.push_back(group_);
            }
            inSheetData_ = false;
            inMerges_ = false;
            inColumns_ = false;
        } else if (depth == 3 && inSheetData_) {
            facts.lastUsedRow = std::max(facts.lastUsedRow, row_);
            const int length = XML_GetCurrentByteCount(parser_->raw());
            group_.end = length > 0 ? XML_GetCurrentByteIndex(parser_->raw()) + length : rowTagEnd_;
            group_.lastRow = row_;
            ++groupRows_;
        } else if (depth == 4 && inCell_) {
            endCell();
        } else if (depth == 5 && inCell_) {
            inValue_ = false;
            inInline_ = false;
        } else if (inInline_) {
            const char* local = mainLocal(name);
            if (local && !std::strcmp(local, "t")) {
                inValue_ = false;
            } else if (local && !std::strcmp(local, "rPh")) {
                --phonetic_;
            }
        }
    }

    void characters(const char* text, int length) override {
        if (inValue_ && phonetic_ == 0 && length > 0) {
            const int room = int(sizeof valueText_) - valueLength_;
            if (room > 0) {
                const int n = std::min(length, room);
                std::memcpy(valueText_ + valueLength_, text, std::size_t(n));
                valueLength_ += n;
            }
            hasValue_ = true;
        }
    }

  private:
    [[noreturn]] void notTaken(const QString& why) {
        throw PackageNotTaken(QStringLiteral("The worksheet %1 %2.").arg(partName_, why));
    }

    // Sheet data no spreadsheet writes: hostile or broken, so it goes to no other engine either
    // (an office given such a file may read it for minutes).
    [[noreturn]] void damaged(const QString& why) {
        throw PackageDamaged(
            QStringLiteral("The worksheet %1 is damaged: it %2.").arg(partName_, why));
    }

    // The formats stay as they are; the first reason is the one told.
    void leaveFormats(const QString& why) {
        if (facts.formatsLeft.isEmpty()) {
            facts.formatsLeft = QStringLiteral("The worksheet %1 %2.").arg(partName_, why);
        }
        facts.formatUses.clear();
        facts.formatUses.shrink_to_fit();
        trackFormats_ = false;
    }

    // An extension may say anything; one that names cell formats by number the engine cannot
    // renumber, so the formats stay as they are.
    void checkExtension(const char** attributes) {
        for (const char* name : {"s", "style", "xfId"}) {
            const char* value = attribute(attributes, name);
            if (value && *value && std::strspn(value, "0123456789") == std::strlen(value)) {
                leaveFormats(
                    QStringLiteral("holds an extension that names cell formats by number"));
                return;
            }
        }
    }

    // A cell (row, column), a row (row, 0) or a column definition (0, 0) names a format.
    void useFormat(const char* text, int row, int column) {
        if (!trackFormats_ || !text) return;
        int format = 0;
        const char* p = text;
        for (; *p >= '0' && *p <= '9' && format < kMaxCellFormats; ++p) {
            format = format * 10 + (*p - '0');
        }
        if (p == text || *p || format >= kMaxCellFormats) {
            leaveFormats(QStringLiteral("names the cell format \"%1\", which this engine does not "
                                        "follow")
                             .arg(QString::fromUtf8(text)));
            return;
        }
        if (std::size_t(format) >= leastColumn_.size()) {
            leastColumn_.resize(std::size_t(format) + 1, kMaxColumns + 1);
        }
        // An earlier place of this format in a column not after this one covers it.
        if (column >= leastColumn_[std::size_t(format)]) return;
        leastColumn_[std::size_t(format)] = column;
        if (facts.formatUses.size() >= kMaxFormatUses) {
            leaveFormats(
                QStringLiteral("names cell formats in more places than this engine follows"));
            return;
        }
        facts.formatUses.push_back({format, row, column});
    }

    void startRow(const char** attributes) {
        int row = row_ + 1;
        if (const char* r = attribute(attributes, "r")) {
            row = 0;
            if (!*r) {
                damaged(QStringLiteral("has a row without a valid number"));
            }
            for (const char* p = r; *p; ++p) {
                if (*p < '0' || *p > '9') {
                    damaged(QStringLiteral("has a row without a valid number"));
                }
                if (row > kMaxRows) {
                    damaged(kPastLastRow);
                }
                row = row * 10 + (*p - '0');
            }
        }
        if (row > kMaxRows) {
            damaged(kPastLastRow);
        }
        if (row <= row_) {
            damaged(QStringLiteral("has rows out of order"));
        }
        row_ = row;
        column_ = 0;
        if (groupRows_ == kRowsPerGroup) {
            facts.rowGroups.push_back(group_);
            groupRows_ = 0;
        }
        const std::int64_t at = XML_GetCurrentByteIndex(parser_->raw());
        rowTagEnd_ = at + XML_GetCurrentByteCount(parser_->raw());
        if (groupRows_ == 0) {
            group_ = SheetFacts::RowGroup{};
            group_.start = at;
        }
        const char* format = attribute(attributes, "s");
        if (format) group_.lastFormat = std::max(group_.lastFormat, formatNumber(format));
        useFormat(format, row, 0);
        if (const char* spans = attribute(attributes, "spans")) {
            const SpanReach reach = spanReach(spans);
            facts.lastSpanColumn = std::max(facts.lastSpanColumn, reach.lastHigh);
            group_.lastColumn = std::max(group_.lastColumn, reach.lastAny);
        }
    }

    void startCell(const char** attributes) {
        int column = column_ + 1;
        if (const char* r = attribute(attributes, "r")) {
            int row = 0;
            switch (readCellReference(r, column, row)) {
                case ReferenceFault::None:
                    break;
                case ReferenceFault::NotAReference:
                    damaged(QStringLiteral("has a cell without a valid reference"));
                case ReferenceFault::PastLastRow:
                    damaged(kPastLastRow);
                case ReferenceFault::PastLastColumn:
                    damaged(kPastLastColumn);
            }
            if (row != row_) {
                damaged(QStringLiteral("has a cell whose reference does not match its row"));
            }
        }
        if (column > kMaxColumns) {
            damaged(kPastLastColumn);
        }
        if (column <= column_) {
            damaged(QStringLiteral("has cells out of order"));
        }
        column_ = column;
        group_.lastColumn = std::max(group_.lastColumn, column);
        const char* format = attribute(attributes, "s");
        if (format) group_.lastFormat = std::max(group_.lastFormat, formatNumber(format));
        useFormat(format, row_, column);
        inCell_ = true;
        hasFormula_ = hasValue_ = false;
        valueLength_ = 0;
        const char* t = attribute(attributes, "t");
        type_ = t ? t[0] : 'n';
        if (t && !std::strcmp(t, "inlineStr")) type_ = 'i';
    }

    void endCell() {
        inCell_ = false;
        bool filled = hasFormula_;
        if (!filled && hasValue_) {
            if (type_ == 's') {
                // A shared string that is empty leaves the cell as good as empty.
                bool ok = false;
                const qulonglong index =
                    QByteArray::fromRawData(valueText_, valueLength_).trimmed().toULongLong(&ok);
                filled = !ok || index >= emptyStrings_.size() || !emptyStrings_[index];
            } else {
                filled = true;
            }
        }
        if (filled) {
            facts.fill({row_, column_, row_, column_});
        } else {
            facts.use(row_, column_);
        }
    }

    QString partName_;
    const package::XmlParser* parser_ = nullptr;  // where the rows lie
    const std::vector<bool>& emptyStrings_;
    bool trackFormats_;
    // Per format, the least column of the places noted so far.
    std::vector<int> leastColumn_;
    int extensionDepth_ = 0;
    int depth_ = 0;
    bool inSheetData_ = false;
    bool inMerges_ = false;
    bool inColumns_ = false;
    int row_ = 0;
    int column_ = 0;
    bool inCell_ = false;
    bool hasFormula_ = false;
    bool hasValue_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    int phonetic_ = 0;
    char type_ = 'n';
    // The start of a value's text, enough for a shared string's number (kept in place: a value
    // per cell).
    char valueText_[24];
    int valueLength_ = 0;
    SheetFacts::RowGroup group_;
    int groupRows_ = 0;
    std::int64_t rowTagEnd_ = 0;
};

}  // namespace

SheetFacts scanSheet(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                     const std::vector<bool>& emptyStrings, bool trackFormats) {
    SheetScanner scanner(QString::fromUtf8(archive.rawName(index)), emptyStrings, trackFormats);
    // Worksheets are the large parts: inflated ahead while the scan parses.
    package::parseEntry(archive, index, bound, scanner, true, true);
    return std::move(scanner.facts);
}

}  // namespace ooxml
