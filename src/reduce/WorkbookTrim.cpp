#include "reduce/WorkbookTrim.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "shell/DescribedError.h"
#include "shell/MousePointer.h"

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

// One clearing pass over the rows (columns) after lastFilled through lastUsed, in one call,
// with the counter and ProgressBar2 where a one-at-a-time loop would leave them. Returns the
// application's reason when it refused the cut, so the sheet is left as it is.
std::optional<QString> clearingPass(int lastFilled, int lastUsed, const Statements& run,
                                    ReduceProgress& progress,
                                    const std::function<void(int, int)>& clear) {
    int counter = 0;
    run([&] { progress.setSheetMaximum(lastUsed - (lastFilled + 1)); });
    const int total = lastUsed - lastFilled;
    if (total <= 0) {
        return std::nullopt;
    }
    ignoreErrors([&] { progress.yield(); });
    try {
        clear(lastFilled + 1, total);
    } catch (const std::exception& e) {
        // Retrying piece by piece would be refused the same way, once per row.
        return describe(e);
    }
    counter = total;
    run([&] { progress.setSheetValue(counter); });
    return std::nullopt;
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
        run([&] { progress.setMousePointer(kPointerHourglass); });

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

        // Through the used range's last row and column, wherever the used range starts.
        int lastUsedRow = 0;
        run([&] { lastUsedRow = sheet->lastUsedRow(); });
        std::optional<QString> refused =
            clearingPass(lastRow, lastUsedRow, run, progress,
                         [&](int first, int n) { sheet->clearRows(first, n); });
        if (!refused) {
            int lastUsedCol = 0;
            run([&] { lastUsedCol = sheet->lastUsedColumn(); });
            refused = clearingPass(lastCol, lastUsedCol, run, progress,
                                   [&](int first, int n) { sheet->clearColumns(first, n); });
        }
        if (refused) {
            QString name;
            ignoreErrors([&] { name = sheet->name(); });
            run([&] { progress.sheetLeftUncut(name, *refused); });
        }
    }
    run([&] { progress.setSheetValue(0); });
}
