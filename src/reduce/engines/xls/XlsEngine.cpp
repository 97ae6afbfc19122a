/*
 * Adapts XlsPackage to the in-process engine interfaces. XlsWorkbook owns the package and hands
 * out XlsWorksheet views, each holding a reference into the package's layout, so a worksheet must
 * not outlive its workbook. Cuts set on a worksheet are read back when the workbook is saved.
 */
#include "reduce/engines/xls/XlsEngine.h"

#include <algorithm>

#include "reduce/InProcessEngine.h"
#include "reduce/engines/xls/XlsPackage.h"

namespace xls {

namespace {

class XlsWorksheet : public InProcessWorksheet {
  public:
    XlsWorksheet(Substream& sheet, QString name) : sheet_(sheet), name_(std::move(name)) {}

    QString name() override { return name_; }

    // Reports the extent as the cut leaves it: 300 rows used with a cut at 100 gives 100.
    int lastUsedRow() override { return int(std::min(sheet_.rows, sheet_.cut.lastRow)); }
    int lastUsedColumn() override { return int(std::min(sheet_.columns, sheet_.cut.lastColumn)); }

  private:
    int filledRows() const override { return int(sheet_.lastFilledRow); }
    int filledColumns() const override { return int(sheet_.lastFilledColumn); }
    bool isProtected() const override { return sheet_.protectedSheet; }
    void cutRowsAfter(int last) override {
        // Cuts only shrink: after a cut at 100, cutRowsAfter(200) leaves 100.
        sheet_.cut.lastRow = std::min<std::int64_t>(sheet_.cut.lastRow, last);
    }
    void cutColumnsAfter(int last) override {
        sheet_.cut.lastColumn = std::min<std::int64_t>(sheet_.cut.lastColumn, last);
    }
    QString engineName() const override { return QStringLiteral("Excel 97-2003 engine"); }

    Substream& sheet_;
    QString name_;
};

class XlsWorkbook : public Workbook {
  public:
    explicit XlsWorkbook(const QString& path) : package_(path) {}

    int worksheetCount() override { return package_.worksheetCount(); }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        requireWorksheet(index, worksheetCount());
        // Worksheet indexes count from 1 here and from 0 in the package.
        return std::make_unique<XlsWorksheet>(package_.worksheet(index - 1),
                                              package_.worksheetName(index - 1));
    }
    void saveAs(const QString& path) override { package_.save(path); }

  private:
    XlsPackage package_;
};

}  // namespace

}  // namespace xls

std::unique_ptr<SpreadsheetEngine> makeXlsEngine(XlsOptions options) {
    return std::make_unique<InProcessEngine>(
        QLatin1String(kXlsEngineName), QStringLiteral("Excel 97-2003 engine"),
        QStringList{QStringLiteral("xls"), QStringLiteral("xlt")},
        [](const QString& path) { return std::make_unique<xls::XlsWorkbook>(path); },
        options.waitDuration);
}
