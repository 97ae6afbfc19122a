/*
 * Opens a compound file's Workbook stream, scans it into a WorkbookLayout and picks out the real
 * worksheets, whose Substreams callers then cut in place. When no substream is cut, saving copies
 * the file unchanged. Otherwise it writes a new compound file whose workbook stream is rebuilt in
 * two passes: first each substream is measured, then the globals are copied with BOUNDSHEET
 * positions moved and every substream is rewritten to its measured layout.
 */
#include "reduce/engines/xls/XlsPackage.h"

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/compound/CompoundFile.h"
#include "reduce/engines/xls/RecordStream.h"
#include "reduce/engines/xls/SubstreamRewrite.h"
#include "reduce/package/PackageErrors.h"
#include "shell/FileCopy.h"

namespace xls {

XlsPackage::XlsPackage(const QString& path)
    : path_(path), file_(std::make_unique<compound::CompoundFile>(path)) {
    // Excel 95 and older keep their workbook as "Book": those are the office's.
    workbook_ = file_->openStream("Workbook");
    if (!workbook_) {
        throw package::PackageNotTaken(
            QStringLiteral("The compound file holds no Excel 97-2003 workbook stream."));
    }
    RecordReader reader(workbook_);
    layout_ = scanWorkbook(reader);
    // Chart, macro and dialog sheets are left out; scanWorkbook has already made every substream
    // index valid.
    for (int i = 0; i < int(layout_.sheets.size()); ++i) {
        if (layout_.substreams[std::size_t(layout_.sheets[std::size_t(i)].substream)]
                .isWorksheet()) {
            worksheets_.push_back(i);
        }
    }
}

XlsPackage::~XlsPackage() = default;

const QString& XlsPackage::worksheetName(int index) const {
    return layout_.sheets[std::size_t(worksheets_.at(std::size_t(index)))].name;
}

Substream& XlsPackage::worksheet(int index) {
    const BoundSheet& sheet = layout_.sheets[std::size_t(worksheets_.at(std::size_t(index)))];
    return layout_.substreams[std::size_t(sheet.substream)];
}

void XlsPackage::save(const QString& target) {
    bool cut = false;
    for (const Substream& s : layout_.substreams) cut = cut || s.isCut();
    if (!cut) {
        // Nothing to leave out: the copy is the workbook, byte for byte.
        try {
            copyFileReplacing(path_, target);
        } catch (const DescribedError& e) {
            // Copy failures surface as the automation layer's error type.
            throw AutomationError(e.description());
        }
        return;
    }
    file_->saveCopy(target, [this](GsfOutput* output) { writeWorkbookStream(output); });
}

void XlsPackage::writeWorkbookStream(GsfOutput* output) {
    RecordReader reader(workbook_);
    // Each substream is measured first: the globals name where every sheet starts, and a
    // sheet's index names where its row blocks lie, before any of them is written.
    std::vector<SubstreamLayout> layouts;
    std::vector<std::int64_t> starts;
    // The first substream starts where the globals end, since the globals are written back with
    // only BOUNDSHEET positions replaced; e.g. globals ending at 2000 and substreams measuring
    // 5000 and 300 give starts 2000 and 7000.
    std::int64_t at = layout_.globalsEnd;
    for (const Substream& s : layout_.substreams) {
        RecordWriter measure;
        layouts.push_back(rewriteSubstream(reader, s, measure));
        starts.push_back(at);
        at += layouts.back().size;
    }

    RecordWriter out(output);
    reader.seek(0);
    std::size_t sheet = 0;
    while (reader.position() < layout_.globalsEnd && reader.next()) {
        if (reader.type() == kBoundSheet && sheet < layout_.sheets.size()) {
            std::vector<unsigned char> data(reader.data(), reader.data() + reader.length());
            // BOUNDSHEETs are met in the order scanWorkbook listed them, so sheet indexes
            // layout_.sheets in step; the first four bytes, the position, are replaced.
            writeU32(data.data(),
                     std::uint32_t(starts[std::size_t(layout_.sheets[sheet].substream)]));
            out.writeRecord(kBoundSheet, data.data(), data.size());
            ++sheet;
        } else {
            out.write(reader.raw(), std::size_t(reader.rawSize()));
        }
        // Stops right after the globals' EOF, leaving the reader at the first substream.
        if (reader.nextPosition() == layout_.globalsEnd) break;
    }
    for (std::size_t i = 0; i < layout_.substreams.size(); ++i) {
        rewriteSubstream(reader, layout_.substreams[i], out, &layouts[i]);
    }
    // Bytes after the last substream are copied unchanged.
    reader.copyRest(layout_.trailingStart, out);
    out.flush();
}

}  // namespace xls
