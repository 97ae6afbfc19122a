/*
 * Wraps a workbook so that each sheet it hands out is wrapped too, and every successful clear of
 * rows or columns adds to that sheet's tally, kept in a map by sheet index. worksheet() makes or
 * reuses the entry and gives the wrapper a reference to it, so the recorder must outlive every
 * sheet it hands out. worksheetCount() remembers the count so that cuts() also lists sheets never
 * fetched; every other call passes straight through.
 */
#include "cli/CutRecorder.h"

#include <algorithm>

namespace {

class RecordingWorksheet : public Worksheet {
  public:
    RecordingWorksheet(std::unique_ptr<Worksheet> sheet, SheetOutcome& cut)
        : sheet_(std::move(sheet)), cut_(cut) {}

    QString name() override { return sheet_->name(); }
    int lastFilledRow() override { return sheet_->lastFilledRow(); }
    int lastFilledColumn() override { return sheet_->lastFilledColumn(); }
    int lastUsedRow() override { return sheet_->lastUsedRow(); }
    int lastUsedColumn() override { return sheet_->lastUsedColumn(); }

    // Counted only once the call has succeeded.
    void clearRows(int firstRow, int count) override {
        sheet_->clearRows(firstRow, count);
        cut_.rowsCut += count;
    }
    void clearColumns(int firstColumn, int count) override {
        sheet_->clearColumns(firstColumn, count);
        cut_.columnsCut += count;
    }

  private:
    std::unique_ptr<Worksheet> sheet_;
    SheetOutcome& cut_;
};

}  // namespace

CutRecorder::CutRecorder(Workbook& workbook) : workbook_(workbook) {}

int CutRecorder::worksheetCount() {
    sheetCount_ = workbook_.worksheetCount();
    return sheetCount_;
}

std::unique_ptr<Worksheet> CutRecorder::worksheet(int index) {
    std::unique_ptr<Worksheet> sheet = workbook_.worksheet(index);
    // operator[] makes a zeroed entry on the first fetch and reuses it after that, so fetching a
    // sheet twice keeps adding to one tally.
    SheetOutcome& cut = cuts_[index];
    cut.sheet = index;
    try {
        cut.name = sheet->name();
    } catch (const std::exception&) {
        // The name only labels the count; the trim goes on without it.
    }
    return std::make_unique<RecordingWorksheet>(std::move(sheet), cut);
}

void CutRecorder::saveAs(const QString& path) { workbook_.saveAs(path); }

QString CutRecorder::savedFormatNote() { return workbook_.savedFormatNote(); }

QString CutRecorder::largerCopyReason() { return workbook_.largerCopyReason(); }

std::optional<qint64> CutRecorder::measureSave() { return workbook_.measureSave(); }

FormatReport CutRecorder::savedFormats() { return workbook_.savedFormats(); }

QList<SheetOutcome> CutRecorder::cuts() const {
    // The list runs to the larger of the last count and the highest index fetched: a count of 3
    // and a fetch of sheet 5 give five entries. Entries with an index below 1 are never listed.
    const int last = std::max(sheetCount_, cuts_.empty() ? 0 : cuts_.rbegin()->first);
    QList<SheetOutcome> all;
    for (int sheet = 1; sheet <= last; ++sheet) {
        const auto found = cuts_.find(sheet);
        // A sheet that was never fetched shows with no name and nothing cut.
        all.append(found != cuts_.end() ? found->second : SheetOutcome{sheet, {}, 0, 0, {}});
    }
    return all;
}
