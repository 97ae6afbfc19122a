/*
 * Streams a worksheet part back out with its rows and columns cut to a SheetCut, its cell format
 * numbers changed through a FormatMap, and its row spans, dimension, column definitions and merged
 * blocks clipped to match. read() pulls output by calling pump(), which feeds input to an
 * Expat-based parser whose callbacks copy held input through, replace single tags or drop whole
 * elements, all tracked by the part offsets copied_, heldStart_ and lastEventEnd_. Rows past the
 * cut are skipped by scanning bytes, and runs of row groups that need no change are copied without
 * parsing; both abort the parser and resume with a fresh one. measure() makes the same pass
 * without storing output, to learn the size and the number of kept merges before the real pass is
 * given that count.
 */
#include "reduce/engines/ooxml/SheetSplice.h"

#include <algorithm>
#include <cstring>

#include "reduce/engines/ooxml/OoxmlNames.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/XmlTag.h"

namespace ooxml {

using package::attribute;
using package::isXmlSpace;
using package::PackageDamaged;
using package::withAttribute;
using package::XmlHandler;
using package::XmlParser;
using package::ZipArchive;

namespace {

// Bytes taken from the part reader per read; both the parse and the skip and copy scans grow held_
// by this much at a time.
constexpr std::size_t kReadSize = 1 << 16;
// Whitespace is held back only this far, in case the element after it is left out.
constexpr std::int64_t kMaxHeldWhitespace = 1 << 20;

// Writes a single cell as one reference and any larger block as "first:last", both through
// cellReference.
QByteArray blockReference(const CellBlock& b) {
    QByteArray ref = cellReference(b.firstColumn, b.firstRow);
    if (b.lastRow != b.firstRow || b.lastColumn != b.firstColumn) {
        ref += ':' + cellReference(b.lastColumn, b.lastRow);
    }
    return ref;
}

}  // namespace

// A block starting past the last kept row or column goes; otherwise its end is pulled in to the
// cut. For example, rows 3..8 and columns 2..4 under a cut at row 5 and column 10 become rows
// 3..5, which is Clipped.
MergeFate mergeFate(const CellBlock& b, const SheetCut& cut, CellBlock& clipped) {
    if (b.firstRow > cut.lastRow || b.firstColumn > cut.lastColumn) {
        return MergeFate::Dropped;
    }
    clipped = b;
    clipped.lastRow = std::min(b.lastRow, cut.lastRow);
    clipped.lastColumn = std::min(b.lastColumn, cut.lastColumn);
    // With the same cut, a block of rows 5..8 in column 2 clips to the single cell at row 5,
    // column 2, so it is dropped even though part of it lies inside the cut.
    if (clipped.lastRow == clipped.firstRow && clipped.lastColumn == clipped.firstColumn) {
        return MergeFate::Dropped;  // a block of one cell is no merge
    }
    return clipped.lastRow != b.lastRow || clipped.lastColumn != b.lastColumn ? MergeFate::Clipped
                                                                              : MergeFate::Kept;
}

// Gives the count the real pass writes into mergeCells from the recorded merges alone; a block
// whose first row is 0 is counted as kept whatever the cut.
int keptMergeCount(const std::vector<CellBlock>& merges, const SheetCut& cut) {
    int kept = 0;
    CellBlock clipped;
    for (const CellBlock& b : merges) {
        if (b.firstRow == 0 || mergeFate(b, cut, clipped) != MergeFate::Dropped) ++kept;
    }
    return kept;
}

// Clips a space-separated list of "lo:hi" ranges to lastColumn: "1:5 7:12" at column 8 gives "1:5
// 7:8", at column 4 gives "1:4". Returns no value when every range starts past the cut.
std::optional<QByteArray> clippedSpans(const char* spans, int lastColumn) {
    QByteArray out;
    for (const QByteArray& range : QByteArray(spans).split(' ')) {
        if (range.isEmpty()) continue;
        const int colon = range.indexOf(':');
        bool ok1 = false;
        bool ok2 = false;
        const int lo = range.left(colon).toInt(&ok1);
        const int hi = range.mid(colon + 1).toInt(&ok2);
        // A range without a colon or with a number that does not parse makes the whole attribute
        // come back as it was, so startRow sees no change.
        if (colon < 0 || !ok1 || !ok2) {
            return QByteArray(spans);  // not ours to judge: leave it
        }
        if (lo > lastColumn) continue;
        if (!out.isEmpty()) out += ' ';
        out += QByteArray::number(lo) + ':' + QByteArray::number(std::min(hi, lastColumn));
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

// The splicer measures when no merge count is given; without a cut, cut_ holds a default SheetCut
// and cutting_ is false, which keeps the dimension and merges as they are.
SheetSplicer::SheetSplicer(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                           std::optional<SheetCut> cut, std::optional<int> keptMerges,
                           const FormatMap* formats, const RowGroups* groups)
    : reader_(archive, index, bound, true),
      partName_(QString::fromUtf8(archive.rawName(index))),
      parser_(std::make_unique<XmlParser>(static_cast<XmlHandler&>(*this), partName_, true)),
      cut_(cut.value_or(SheetCut{})),
      cutting_(cut.has_value()),
      formats_(formats),
      measuring_(!keptMerges),
      keptMergesGiven_(keptMerges.value_or(0)),
      groups_(groups) {
    // formatsKeptBelow_ counts the leading formats that keep their numbers: a map of {0, 1, 3,
    // ...} gives 2, so only a row group whose highest format is below 2 can be copied unparsed.
    input_.resize(kReadSize);
    if (formats_) {
        formatsKeptBelow_ = 0;
        while (std::size_t(formatsKeptBelow_) < formats_->size() &&
               (*formats_)[std::size_t(formatsKeptBelow_)] == formatsKeptBelow_) {
            ++formatsKeptBelow_;
        }
    }
}

SheetSplicer::~SheetSplicer() = default;

SheetSplicer::Measure SheetSplicer::measure(const ZipArchive& archive, std::uint64_t index,
                                            std::uint64_t bound, std::optional<SheetCut> cut,
                                            const FormatMap* formats, const RowGroups* groups) {
    SheetSplicer splicer(archive, index, bound, cut, std::nullopt, formats, groups);
    while (splicer.pump()) {
    }
    Measure m;
    m.keptMerges = splicer.keptMerges_;
    m.size = splicer.written_;
    // With no merge kept, the real pass drops the whole mergeCells element, and the whitespace
    // held before it, from its start, so those measured bytes are taken off.
    if (splicer.keptMerges_ == 0) {
        m.size -= splicer.mergeBytes_;  // the whole element goes
    } else if (splicer.mergeCountAttribute_) {
        // The measuring pass wrote "0" as the count; the real pass writes the kept count, so a
        // count of 12 adds one byte.
        m.size += QByteArray::number(splicer.keptMerges_).size() - 1;  // for the "0" it wrote
    }
    return m;
}

// Hands out at most size bytes, pumping until that many are buffered or the part is done; fewer
// than size are returned only at the end of the output.
std::size_t SheetSplicer::read(char* data, std::size_t size) {
    // Compacting before pumping keeps out_ from growing with bytes already handed out.
    if (out_.size() - outPos_ < size && outPos_ > 0) {
        out_.erase(0, outPos_);  // keep only what is still to be handed out
        outPos_ = 0;
    }
    while (out_.size() - outPos_ < size && pump()) {
    }
    const std::size_t n = std::min(size, out_.size() - outPos_);
    std::memcpy(data, out_.data() + outPos_, n);
    outPos_ += n;
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    }
    return n;
}

// Reads and parses one piece of input; false once everything has been written.
bool SheetSplicer::pump() {
    // After a skip or copy starts, later pumps carry it on from the bytes already held instead of
    // feeding the aborted parser.
    if (done_) return false;
    if (skipping_) return skipAhead();
    if (copying_) return copyAhead();
    const std::size_t n = reader_.read(input_.data(), input_.size());
    held_.append(input_.data(), n);
    parser_->feed(input_.data(), n, n == 0);
    if (parser_->aborted()) {
        return true;  // to skip or copy what follows
    }
    // At the end of input, everything still held, including held-back whitespace, is written.
    if (n == 0) {
        emitTo(heldStart_ + std::int64_t(held_.size()));
        done_ = true;
        return true;
    }
    afterParse();
    return true;
}

// Held-back whitespace is not written yet, so that a drop that begins at the next element can take
// it away too.
void SheetSplicer::afterParse() {
    if (!dropping_) {
        emitTo(whitespaceStart_ >= 0 ? whitespaceStart_ : lastEventEnd_);
    }
    // While dropping, bytes before the last event are never written, so they are let go; otherwise
    // everything from copied_ on must stay held for emitTo and rawTag.
    const std::int64_t keepFrom = dropping_ ? lastEventEnd_ : copied_;
    if (keepFrom > heldStart_) {
        release(keepFrom);
    }
}

// Every row after the first one below the cut goes too: rather than parse them, look for the
// next markup that is not part of a row (the end of the sheet data, a comment, an instruction)
// and go on parsing there, with a fresh parser that is told the worksheet and its sheet data
// are open. Any "<" in the bytes starts markup, so looking at the "<"s is enough.
bool SheetSplicer::skipAhead() {
    // The search also matches the sheet data's own closing tag, under whatever prefix its opening
    // tag used.
    const QByteArray end = "/" + sheetDataName_;
    for (;;) {
        const char* begin = held_.data();
        const char* limit = begin + held_.size();
        const char* p = begin + std::max<std::int64_t>(0, skipFrom_ - heldStart_);
        const char* found = nullptr;
        bool needMore = false;
        while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(limit - p))))) {
            // Too few bytes after this "<" to compare the closing tag and the character after it,
            // so more input is read with this tail kept.
            if (limit - p < end.size() + 2) {
                needMore = true;
                break;
            }
            // A match needs the character after the name to be whitespace or ">", so a longer name
            // that begins the same way is passed over.
            if (p[1] == '!' || p[1] == '?' ||
                (std::memcmp(p + 1, end.constData(), std::size_t(end.size())) == 0 &&
                 (isXmlSpace(p[1 + end.size()]) || p[1 + end.size()] == '>'))) {
                found = p;
                break;
            }
            ++p;
        }
        if (found) {
            const char* from = begin + std::max<std::int64_t>(0, skipFrom_ - heldStart_);
            while (found > from && isXmlSpace(found[-1])) --found;  // whitespace before stays
            resumeAt(heldStart_ + (found - begin));
            // The resumed parse can find another row past the cut after a comment or instruction,
            // and then the scan goes on from there.
            if (skipping_) continue;
            if (!copying_) afterParse();
            return true;
        }
        // Nothing yet: keep only a tail that may hold the start of what is looked for.
        const std::int64_t keep = needMore ? std::int64_t(limit - p) : 0;
        release(heldStart_ + std::int64_t(held_.size()) - keep);
        skipFrom_ = heldStart_;
        const std::size_t n = reader_.read(input_.data(), input_.size());
        if (n == 0) {
            throw PackageDamaged(
                QStringLiteral("The part %1 ends inside its sheet data.").arg(partName_));
        }
        held_.append(input_.data(), n);
    }
}

// Copies a run of rows that comes through unchanged as it is, a piece of input at a time, and
// goes on parsing after it as after a skip.
bool SheetSplicer::copyAhead() {
    // Writes as much of the run as is held, then lets those bytes go; the run ends exactly at
    // copyEnd_, where parsing resumes.
    emitTo(std::min(copyEnd_, heldStart_ + std::int64_t(held_.size())));
    release(copied_);
    if (copied_ == copyEnd_) {
        copying_ = false;
        resumeAt(copyEnd_);
        if (!skipping_ && !copying_) afterParse();
        return true;
    }
    const std::size_t n = reader_.read(input_.data(), input_.size());
    if (n == 0) {
        throw PackageDamaged(
            QStringLiteral("The part %1 ends inside its sheet data.").arg(partName_));
    }
    held_.append(input_.data(), n);
    return true;
}

// Parses on from resume, inside the sheet data, with a fresh parser that is told the worksheet
// and its sheet data are open. What is held from there on is parsed at once; that may stop the
// parser again (skipping_ or copying_).
void SheetSplicer::resumeAt(std::int64_t resume) {
    release(resume);
    copied_ = resume;
    dropping_ = false;
    skipping_ = false;
    parser_ = std::make_unique<XmlParser>(static_cast<XmlHandler&>(*this), partName_, true);
    const QByteArray prefix = rootTag_ + sheetDataTag_;
    // Line numbers in parser messages count from the real part: the lines already let go, less
    // those of the synthetic prefix.
    parser_->shiftLines(releasedLines_ - prefix.count('\n'));
    // Offsetting base_ by the prefix length makes position() of the first real byte equal resume.
    base_ = resume - prefix.size();
    synthetic_ = true;
    parser_->feed(prefix.constData(), std::size_t(prefix.size()), false);
    synthetic_ = false;
    lastEventEnd_ = resume;
    whitespaceStart_ = resume;
    // The synthetic start tags raised depth_ from wherever the aborted parse left it; it is reset
    // to sheet data level.
    depth_ = 2;
    const std::string rest = held_;
    parser_->feed(rest.data(), rest.size(), false);
}

void SheetSplicer::release(std::int64_t position) {
    const std::size_t n = std::size_t(position - heldStart_);
    // The newline count is kept for the line shift a resumed parser needs.
    releasedLines_ += std::count(held_.data(), held_.data() + n, '\n');
    held_.erase(0, n);
    heldStart_ = position;
}

std::int64_t SheetSplicer::unchangedRunFrom(std::int64_t at, int& lastRow) {
    if (!groups_) return 0;
    const RowGroups& groups = *groups_;
    while (nextGroup_ < groups.size() && groups[nextGroup_].start < at) ++nextGroup_;
    if (nextGroup_ == groups.size() || groups[nextGroup_].start != at) return 0;
    std::int64_t end = 0;
    for (; nextGroup_ < groups.size(); ++nextGroup_) {
        const SheetFacts::RowGroup& g = groups[nextGroup_];
        // A run stops at the first group that reaches past the cut or names a format whose number
        // changes; groups before it are copied as one.
        if (g.lastRow > cut_.lastRow || g.lastColumn > cut_.lastColumn ||
            g.lastFormat >= formatsKeptBelow_) {
            break;
        }
        end = g.end;
        // lastRow is row_, so a following row without an r attribute numbers on from the run's
        // last row.
        lastRow = g.lastRow;
    }
    return end;
}

std::int64_t SheetSplicer::position() const {
    // Maps the parser's byte index to an offset in the part, which is what copied_, heldStart_ and
    // the row group bounds use.
    return base_ + std::int64_t(XML_GetCurrentByteIndex(parser_->raw()));
}

void SheetSplicer::put(const char* data, std::size_t size) {
    written_ += size;
    // When measuring, only the count grows.
    if (!measuring_) out_.append(data, size);
}

void SheetSplicer::emitTo(std::int64_t position) {
    if (position > copied_) {
        put(held_.data() + (copied_ - heldStart_), std::size_t(position - copied_));
        copied_ = position;
    }
}

QByteArray SheetSplicer::rawTag(std::int64_t at, int length) const {
    return QByteArray(held_.data() + (at - heldStart_), length);
}

void SheetSplicer::replaceTag(std::int64_t at, int length, const QByteArray& tag) {
    emitTo(at);
    put(tag.constData(), std::size_t(tag.size()));
    copied_ = at + length;
}

void SheetSplicer::beginDrop(std::int64_t at) {
    // The drop takes the whitespace held before the element if none of it is written yet;
    // otherwise it starts at the element itself.
    const std::int64_t start = whitespaceStart_ >= copied_ ? whitespaceStart_ : at;
    emitTo(start);
    copied_ = start;
    dropping_ = true;
    // The drop ends in endElement at this same depth, since depth_ already counts the element.
    dropDepth_ = depth_;
}

void SheetSplicer::startElement(const char* name, const char** attributes) {
    const std::int64_t at = position();
    const int length = XML_GetCurrentByteCount(parser_->raw());
    const int depth = ++depth_;
    lastStartEnd_ = at + length;
    if (synthetic_) {
        return;  // the worksheet and sheet data reopened after a skip
    }
    if (depth == 1) {
        rootTag_ = rawTag(at, length);
    }
    if (!dropping_) {
        const char* local = mainLocal(name);
        if (local && depth == 2) {
            if (!std::strcmp(local, "sheetData")) {
                inSheetData_ = true;
                sheetDataTag_ = rawTag(at, length);
                // Takes the name as written, prefix included, from just after "<" to the first
                // whitespace, ">" or "/": "<x:sheetData>" gives "x:sheetData".
                int n = 1;
                while (n < sheetDataTag_.size() && !isXmlSpace(sheetDataTag_[n]) &&
                       sheetDataTag_[n] != '>' && sheetDataTag_[n] != '/') {
                    ++n;
                }
                sheetDataName_ = sheetDataTag_.mid(1, n - 1);
                if (sheetDataTag_.endsWith("/>")) {
                    sheetDataTag_.chop(2);  // reopened, it must stay open
                    sheetDataTag_ += '>';
                }
            } else if (!std::strcmp(local, "cols")) {
                inColumns_ = true;
                // When every column definition starts past the cut, the whole cols element goes,
                // and startColumn returns at once for its children.
                if (cutting_ && cut_.definedFirstColumn > cut_.lastColumn) {
                    beginDrop(at);  // no definition is left
                }
            } else if (!cutting_) {
                // nothing is clipped
            } else if (!std::strcmp(local, "dimension")) {
                CellBlock b;
                const char* ref = attribute(attributes, "ref");
                // The dimension is clipped to both the cut and the kept extent: with A1:Z100, a
                // cut at row 50 and column 10 and a kept last row of 40, it becomes rows 1..40 and
                // columns 1..10.
                const int lastRow = std::min(cut_.lastRow, cut_.keptLastRow);
                const int lastColumn = std::min(cut_.lastColumn, cut_.keptLastColumn);
                if (ref && parseBlock(ref, b) &&
                    (b.lastRow > lastRow || b.lastColumn > lastColumn)) {
                    b.lastRow = std::min(b.lastRow, lastRow);
                    b.lastColumn = std::min(b.lastColumn, lastColumn);
                    // The first row and column are pulled down too, so a block lying wholly past
                    // the kept end shrinks to its last kept cell instead of being reversed.
                    b.firstRow = std::min(b.firstRow, b.lastRow);
                    b.firstColumn = std::min(b.firstColumn, b.lastColumn);
                    replaceTag(at, length,
                               withAttribute(rawTag(at, length), "ref", blockReference(b)));
                }
            } else if (!std::strcmp(local, "mergeCells")) {
                inMerges_ = true;
                // In the real pass a count of 0 means no merge survives, so the element goes; the
                // measuring pass always keeps it to count its bytes.
                if (!measuring_ && keptMergesGiven_ == 0) {
                    beginDrop(at);
                } else {
                    emitTo(whitespaceStart_ >= copied_ ? whitespaceStart_ : at);
                    mergeMark_ = written_;
                    // The held whitespace is written first so that mergeMark_ marks the same point
                    // a drop would start from.
                    mergeCountAttribute_ = attribute(attributes, "count") != nullptr;
                    if (mergeCountAttribute_) {
                        const QByteArray count =
                            measuring_ ? QByteArray("0") : QByteArray::number(keptMergesGiven_);
                        replaceTag(at, length, withAttribute(rawTag(at, length), "count", count));
                    }
                }
            }
        } else if (depth == 3 && inSheetData_) {
            startRow(at, length, attributes);
        } else if (depth == 4 && inSheetData_ && local && !std::strcmp(local, "c")) {
            startCell(at, length, attributes);
        } else if (depth == 3 && inColumns_ && local && !std::strcmp(local, "col")) {
            startColumn(at, length, attributes);
        } else if (depth == 3 && inMerges_ && local && !std::strcmp(local, "mergeCell")) {
            startMergeCell(at, length, attributes);
        }
    }
    lastEventEnd_ = lastStartEnd_;
    whitespaceStart_ = lastStartEnd_;
}

void SheetSplicer::startRow(std::int64_t at, int length, const char** attributes) {
    // A row without r is taken as the one after the previous row; row_ starts wherever the run
    // copies or earlier rows left it.
    int row = row_ + 1;
    if (const char* r = attribute(attributes, "r")) {
        row = std::atoi(r);
    }
    row_ = row;
    column_ = 0;
    // Rows are ascending, so this row and every later one is past the cut; the parser is aborted
    // and skipAhead finds where to resume.
    if (row > cut_.lastRow) {
        beginDrop(at);
        // Searching from one past the row's "<" keeps the scan from matching the row tag itself.
        skipFrom_ = at + 1;
        skipping_ = true;
        parser_->abort();
        return;
    }
    // A run is only looked for at a row the cut keeps; emitting up to the tag keeps the whitespace
    // held before it.
    if (const std::int64_t end = unchangedRunFrom(at, row_)) {
        emitTo(at);
        copyEnd_ = end;
        copying_ = true;
        parser_->abort();
        return;
    }
    std::optional<QByteArray> tag;
    // Spans are clipped only when cutting; a clipped form equal to the original leaves the tag
    // alone.
    if (const char* spans = attribute(attributes, "spans"); spans && cutting_) {
        const auto clipped = clippedSpans(spans, cut_.lastColumn);
        if (!clipped || *clipped != spans) {
            tag = withAttribute(rawTag(at, length), "spans", clipped);
        }
    }
    // The s attribute is renumbered on top of any span change; renumbered returns nothing when
    // there is no map or no change.
    if (auto renumberedTag = renumbered(tag.value_or(rawTag(at, length)), attributes, "s")) {
        tag = std::move(renumberedTag);
    }
    if (tag) {
        replaceTag(at, length, *tag);
    }
}

void SheetSplicer::startCell(std::int64_t at, int length, const char** attributes) {
    // A cell without r is taken as the next column after the previous cell; the row part of r is
    // read and not used.
    int column = column_ + 1;
    if (const char* r = attribute(attributes, "r")) {
        int row = 0;
        parseCellReference(r, column, row);
    }
    column_ = column;
    // Only this cell is dropped; later cells of the row lie further right and are dropped one by
    // one as they come.
    if (column > cut_.lastColumn) {
        beginDrop(at);
        return;
    }
    if (formats_) {
        if (auto tag = renumbered(rawTag(at, length), attributes, "s")) {
            replaceTag(at, length, *tag);
        }
    }
}

void SheetSplicer::startColumn(std::int64_t at, int length, const char** attributes) {
    if (dropping_) return;
    // Widths and formats of the columns past the cut go with them, as the cells do.
    std::optional<QByteArray> tag;
    if (cutting_) {
        const char* min = attribute(attributes, "min");
        const char* max = attribute(attributes, "max");
        // min is at least 1 and max at least min: min 5 and max 20 under a cut at column 8 become
        // 5..8, and min 9 drops the definition.
        const int first = min ? std::max(std::atoi(min), 1) : 1;
        const int last = max ? std::max(std::atoi(max), first) : first;
        if (first > cut_.lastColumn) {
            beginDrop(at);
            return;
        }
        if (last > cut_.lastColumn) {
            tag = withAttribute(rawTag(at, length), "max", QByteArray::number(cut_.lastColumn));
        }
    }
    if (formats_) {
        if (auto renumberedTag =
                renumbered(tag.value_or(rawTag(at, length)), attributes, "style")) {
            tag = renumberedTag;
        }
    }
    if (tag) replaceTag(at, length, *tag);
}

std::optional<QByteArray> SheetSplicer::renumbered(const QByteArray& tag, const char** attributes,
                                                   const char* name) const {
    const char* value = attribute(attributes, name);
    // Without a map or the attribute, the tag needs no change.
    if (!formats_ || !value) return std::nullopt;
    char* end = nullptr;
    const unsigned long old = std::strtoul(value, &end, 10);
    // Any non-decimal value, one past the map, or one the map marks as gone with a negative number
    // stops the pass.
    if (!*value || *end || old >= formats_->size() || (*formats_)[old] < 0) {
        // The plan covers every format a kept place names: this is never expected.
        throw PackageDamaged(QStringLiteral("The cell format \"%1\" in %2 has no new number.")
                                 .arg(QString::fromUtf8(value), partName_));
    }
    const QByteArray now = QByteArray::number((*formats_)[old]);
    // When the number stays the same, no tag is rewritten.
    if (now == value) return std::nullopt;
    return withAttribute(tag, name, now);
}

void SheetSplicer::startMergeCell(std::int64_t at, int length, const char** attributes) {
    CellBlock b;
    const char* ref = attribute(attributes, "ref");
    // A merge whose reference cannot be read is kept as written and counted.
    if (!ref || !parseBlock(ref, b)) {
        ++keptMerges_;
        return;
    }
    CellBlock clipped;
    switch (mergeFate(b, cut_, clipped)) {
        case MergeFate::Dropped:
            beginDrop(at);
            return;
        case MergeFate::Clipped:
            replaceTag(at, length,
                       withAttribute(rawTag(at, length), "ref", blockReference(clipped)));
            break;
        case MergeFate::Kept:
            break;
    }
    ++keptMerges_;
}

void SheetSplicer::endElement(const char*) {
    const int length = XML_GetCurrentByteCount(parser_->raw());
    // Expat reports an empty-element tag's end with no bytes of its own, so its end is that of its
    // start tag.
    const std::int64_t end = length > 0 ? position() + length : lastStartEnd_;
    const int depth = depth_--;
    if (synthetic_) {
        return;
    }
    // The element that began the drop is over: copied_ jumps past it, so none of its bytes are
    // written.
    if (dropping_ && depth == dropDepth_) {
        dropping_ = false;
        copied_ = end;
    }
    if (depth == 2) {
        // In the measuring pass the bytes of mergeCells, from its held whitespace to its end, are
        // what measure() takes off when no merge is kept.
        if (inMerges_ && measuring_) {
            emitTo(end);
            mergeBytes_ = written_ - mergeMark_;
        }
        inSheetData_ = false;
        inMerges_ = false;
        inColumns_ = false;
    }
    lastEventEnd_ = end;
    whitespaceStart_ = end;
}

void SheetSplicer::characters(const char* text, int length) {
    lastEventEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
    if (whitespaceStart_ < 0) return;
    for (int i = 0; i < length; ++i) {
        if (!isXmlSpace(text[i])) {
            whitespaceStart_ = -1;
            return;
        }
    }
    // Past 1 MiB of whitespace the bytes are no longer held back, so they are written and a
    // following drop starts at the element instead.
    if (lastEventEnd_ - whitespaceStart_ > kMaxHeldWhitespace) {
        whitespaceStart_ = -1;
    }
}

void SheetSplicer::otherMarkup() {
    lastEventEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
    // Whitespace before a comment or instruction is written with it, and a drop right after starts
    // only after this markup.
    whitespaceStart_ = lastEventEnd_;
}

// Whitespace inside a CDATA section is its text: never cut there.
void SheetSplicer::cdataStart() {
    lastEventEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
    whitespaceStart_ = -1;
}

}  // namespace ooxml
