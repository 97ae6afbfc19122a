/*
 * Adapts the sheets of an OdsPackage to the in-process engine's workbook and worksheet interfaces.
 * OdsWorkbook owns the package, opened from a path with a part bound. Each worksheet it hands out
 * wraps one OdsSheet by reference: it reads the sheet's scanned facts and narrows the sheet's cut.
 */
#include "reduce/engines/ods/OdsEngine.h"

#include <algorithm>
#include <climits>

#include "reduce/InProcessEngine.h"
#include "reduce/engines/ods/OdsPackage.h"

namespace ods {

namespace {

// Counts reach the interface's whole numbers held to a range no grid comes near.
int toInt(std::int64_t value) { return int(std::min<std::int64_t>(value, INT_MAX / 2)); }

class OdsWorksheet : public InProcessWorksheet {
  public:
    explicit OdsWorksheet(OdsSheet& sheet) : sheet_(sheet) {}

    QString name() override { return sheet_.facts.name; }

    // The sheet's reach is clipped by any cut. For example, 5000 rows cut at 120 reports 120.
    int lastUsedRow() override { return toInt(std::min(sheet_.facts.rows, sheet_.cut.lastRow)); }
    int lastUsedColumn() override {
        return toInt(std::min(sheet_.facts.columns, sheet_.cut.lastColumn));
    }

  private:
    int filledRows() const override { return toInt(sheet_.facts.lastFilledRow); }
    int filledColumns() const override { return toInt(sheet_.facts.lastFilledColumn); }
    bool isProtected() const override { return sheet_.facts.protectedSheet; }
    void cutRowsAfter(int last) override {
        // Taking the minimum keeps the tightest cut, so a later, larger request never undoes an
        // earlier one.
        sheet_.cut.lastRow = std::min<std::int64_t>(sheet_.cut.lastRow, last);
    }
    void cutColumnsAfter(int last) override {
        sheet_.cut.lastColumn = std::min<std::int64_t>(sheet_.cut.lastColumn, last);
    }
    QString engineName() const override { return QStringLiteral("OpenDocument engine"); }

    OdsSheet& sheet_;
};

class OdsWorkbook : public Workbook {
  public:
    OdsWorkbook(const QString& path, std::uint64_t bound) : package_(path, bound) {}

    int worksheetCount() override { return int(package_.sheets().size()); }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        requireWorksheet(index, worksheetCount());
        // Indexes count from 1. The worksheet refers into this workbook's sheet list, so it must
        // not outlive the workbook.
        return std::make_unique<OdsWorksheet>(package_.sheets()[index - 1]);
    }
    void saveAs(const QString& path) override { package_.save(path); }

  private:
    OdsPackage package_;
};

}  // namespace

}  // namespace ods

std::unique_ptr<SpreadsheetEngine> makeOdsEngine(OdsOptions options) {
    // The bound is copied out so the factory lambda captures only it, not the whole options.
    const std::uint64_t bound = options.partBound;
    return std::make_unique<InProcessEngine>(
        QLatin1String(kOdsEngineName), QStringLiteral("OpenDocument engine"),
        QStringList{QStringLiteral("ods"), QStringLiteral("ots")},
        [bound](const QString& path) { return std::make_unique<ods::OdsWorkbook>(path, bound); },
        options.waitDuration);
}
