#include "reduce/WorkbookTrim.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "shell/DescribedError.h"

namespace {

// Runs one statement; while errors are being ignored, its failure is skipped silently.
class Statements {
  public:
    bool ignoring = false;

    void operator()(const std::function<void()>& statement) const {
        if (!ignoring) {
            statement();
            return;
        }
        try {
            statement();
        } catch (...) {
        }
    }
};

void ignoreErrors(const std::function<void()>& statement) {
    try {
        statement();
    } catch (...) {
    }
}

// One deletion pass: `total` rows (columns) starting at `first`, in blocks, with the counter
// and ProgressBar2 where the one-at-a-time loop would leave them.
void deletionPass(int first, int total, ReduceProgress& progress,
                  const std::function<void(int, int)>& deleteRange) {
    int counter = 0;
    while (counter < total) {
        ignoreErrors([&] { progress.yield(); });
        const int block = std::min(kDeleteBlock, total - counter);
        try {
            deleteRange(first, block);
        } catch (...) {
            for (int k = 0; k < block; ++k) {
                ignoreErrors([&] { deleteRange(first, 1); });
            }
        }
        counter += block;
        ignoreErrors([&] { progress.setSheetValue(counter); });
    }
}

}  // namespace

int sheetPercent(int i, int n) {
    if (n == 0) {
        throw DescribedError(QStringLiteral("Division by zero"));
    }
    // The bar takes whole numbers and rounds halves to even.
    return static_cast<int>(std::nearbyint(static_cast<double>(i) / n * 100.0));
}

void ReduceWorkbook(Workbook& workbook, ReduceProgress& progress) {
    Statements run;
    const int count = workbook.worksheetCount();
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<Worksheet> sheet;
        run([&] { progress.yield(); });
        run([&] { sheet = workbook.worksheet(i); });
        run([&] { progress.setOverallValue(sheetPercent(i, workbook.worksheetCount())); });
        run([&] { progress.setMousePointer(11); });

        int lastRow = 0;
        int lastCol = 0;
        if (sheet) {
            // An empty sheet has no last cell: the search fails and the value stays 0.
            ignoreErrors([&] { lastRow = sheet->lastFilledRow(); });
            ignoreErrors([&] { lastCol = sheet->lastFilledColumn(); });
        }
        run.ignoring = false;
        if (lastRow == 0 || lastCol == 0) {
            continue;
        }
        run.ignoring = true;  // the passes skip their failures, into the next sheet's start

        int usedRows = 0;
        run([&] { usedRows = sheet->usedRowCount(); });
        run([&] { progress.setSheetMaximum(usedRows - (lastRow + 1)); });
        deletionPass(lastRow + 1, usedRows - lastRow, progress,
                     [&](int first, int n) { sheet->deleteRows(first, n); });

        int usedCols = 0;
        run([&] { usedCols = sheet->usedColumnCount(); });
        run([&] { progress.setSheetMaximum(usedCols - (lastCol + 1)); });
        deletionPass(lastCol + 1, usedCols - lastCol, progress,
                     [&](int first, int n) { sheet->deleteColumns(first, n); });
    }
    run([&] { progress.setSheetValue(0); });
}
